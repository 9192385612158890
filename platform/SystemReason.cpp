/*
 * Maps an error number to a fixed Italian phrase through one switch, without state or system
 * calls. Several numbers share a phrase where the user would be told the same thing. The phrases
 * start in lower case, so that a caller can set them after words of its own.
 */
#include "platform/SystemReason.h"

#include <cerrno>

namespace sarvello {

// The value comes as an argument and errno is never read here: a caller has to save it before
// another call overwrites it.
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
        case ENOSYS:
        // On Linux ENOTSUP has this same value, so a case of its own would be a duplicate label
        // and not compile.
        case EOPNOTSUPP:
        case EINVAL:
            return "il file system della cartella non consente l'operazione";
        case EXDEV:
            return "il file si trova su un altro disco";
        // EWOULDBLOCK is the same number on Linux and is answered here too.
        case EAGAIN:
            return "la risorsa è momentaneamente occupata";
        case ENOLCK:
            return "il file system della cartella non consente di riservarla";
        case ENXIO:
        case ENODEV:
            return "il dispositivo non è disponibile";
        case ENOTCONN:
        case ESTALE:
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
        case ECONNRESET:
        case ECONNABORTED:
            return "la cartella di rete non è raggiungibile";
        case EMLINK:
            return "la cartella contiene troppi file";
        case EOVERFLOW:
            return "il file è troppo grande per essere letto";
        case EBADF:
            return "il file non è più aperto";
        case ENOTEMPTY:
            return "la cartella non è vuota";
        // Any other number, 0 included, keeps its value in the text: 9999 ends in "(codice 9999)",
        // so the cause can still be looked up.
        default:
            return "errore imprevisto del sistema operativo (codice " + std::to_string(error) +
                   ")";
    }
}

}  // namespace sarvello
