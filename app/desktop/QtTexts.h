#pragma once
// Qt's own texts in Italian, like the rest of the program: the file dialogs'
// columns and buttons, the message box's "Mostra dettagli...".

namespace sarvello::desktop {

// Loads Qt's Italian translations into the running application; false when
// they are not installed (Qt's texts then stay in English).
bool installItalianQtTexts();

}  // namespace sarvello::desktop
