#pragma once
// The run's own messages, shared by the desktop and the batch program.

#include <string_view>

namespace sarvello::messages {

inline constexpr std::string_view NO_DATABASE_CHOSEN =
    "ATTENZIONE: non è stata selezionata la banca dati VIMO da convertire\n"
    "nel formato Comvex.\n\n"
    "Non è possibile completare l'elaborazione";

inline constexpr std::string_view NUMBER_CHANGES_IGNORED =
    "Attenzione: anche se è stata selezionata l'opzione\n\n"
    "... spezza i treni secondo cambio numero ...\n\n"
    "la presente versione di Sarvello ignora l'opzione\n"
    "ed effettua comunque l'estrazione senza spezzare i treni";

inline constexpr std::string_view GENERATION_SUCCEEDED =
    "La generazione della comunicazione degli orari ferroviari\n"
    "nel formato Comvex è terminata con successo.\n\n"
    "La comunicazione può essere inviata all'Osservatorio Trasporti\n"
    "della Regione Belvana";

// The parameters dialog refuses OK with this when non-passenger trains are to
// be ignored and no category carries passengers.
inline constexpr std::string_view EMPTY_COMMUNICATION_REFUSED =
    "ATTENZIONE: è stato richiesto di IGNORARE le categorie non contrattualizzate\n"
    "ma non è stata selezionata neppure una categoria contrattualizzata.\n\n"
    "Queste impostazioni sono inammissibili in quanto il risultato sarebbe\n"
    "in ogni caso una comunicazione vuota !!!";

inline constexpr std::string_view MAIN_WINDOW_FAILED = "Errore creazione finestra principale";

}  // namespace sarvello::messages
