// The system's reasons as the batch program prints them under a writer's
// message: every errno a user can meet writing a folder has a reason of its
// own, in Italian.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/SystemReason.h"

namespace sarvello::testing {
namespace {

TEST(SystemReason, EveryErrorAUserCanMeetHasItsOwnReason) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "il disco è pieno"},
        {ENOSYS, "il file system della cartella non consente l'operazione"},
        {EOPNOTSUPP, "il file system della cartella non consente l'operazione"},
        {EXDEV, "il file si trova su un altro disco"},
        {ENOLCK, "il file system della cartella non consente di riservarla"},
        {ENOTCONN, "la cartella di rete non è raggiungibile"},
        {ESTALE, "la cartella di rete non è raggiungibile"},
        {ENXIO, "il dispositivo non è disponibile"},
    };
    for (const auto& [error, reason] : cases) EXPECT_EQ(systemReason(error), reason) << error;
    for (int error : {EDQUOT, EFBIG, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ELOOP, EEXIST,
                      ENAMETOOLONG, EIO, EMFILE, ENOMEM, EBUSY, EINTR, EINVAL, EAGAIN, ENODEV,
                      ETIMEDOUT, EMLINK, EOVERFLOW, EBADF})
        EXPECT_EQ(systemReason(error).find("codice"), std::string::npos) << error;
    EXPECT_EQ(systemReason(EFAULT), "errore imprevisto del sistema operativo (codice 14)");
}

}  // namespace
}  // namespace sarvello::testing
