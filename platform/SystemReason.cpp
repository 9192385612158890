#include "platform/SystemReason.h"

#include <cerrno>

namespace sarvello {

std::string systemReason(int error) {
    switch (error) {
        case ENOSPC:
            return "il disco è pieno";
        case EDQUOT:
            return "lo spazio su disco concesso all'utente è esaurito";
        case EFBIG:
            return "il file supera la dimensione massima consentita";
        case EACCES:
        case EPERM:
            return "permesso negato";
        case EROFS:
            return "il disco è accessibile in sola lettura";
        case ENOENT:
            return "la cartella non esiste";
        case ENOTDIR:
            return "il percorso della cartella non è una cartella";
        case EISDIR:
            return "il nome è occupato da una cartella";
        case ELOOP:
            return "il nome è un collegamento simbolico, che non viene seguito";
        case EEXIST:
            return "il nome è già occupato";
        case ENAMETOOLONG:
            return "il percorso è troppo lungo";
        case EIO:
            return "errore di lettura o scrittura sul disco";
        case EMFILE:
        case ENFILE:
            return "troppi file aperti";
        case ENOMEM:
            return "memoria insufficiente";
        case EBUSY:
        case ETXTBSY:
            return "il file è in uso";
        case EINTR:
            return "operazione interrotta";
        case EPIPE:
            return "il programma che leggeva l'uscita l'ha chiusa";
        default:
            return "errore di sistema n. " + std::to_string(error);
    }
}

}  // namespace sarvello
