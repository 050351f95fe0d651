// Free units, positions and file status on the units of the file layer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "vesk_stop.hpp"
#include "stop_exchange.hpp"

int CFN_GETLUN(int IFIRST, int ILAST) {
    if (ILAST < IFIRST) return -1;
    for (int iu = IFIRST; iu <= ILAST; ++iu) {
        if (iu < 0) fio::fatal(iu, fio::IOS_BAD_UNIT);
        if (!fio::is_open(iu)) return iu;
        if (iu == ILAST) break;  // ILAST may be INT_MAX
    }
    return -1;
}

void OSD_FTELL(int IU, std::int64_t& POS) {
    // Exact byte positions both ways: no adjustment for formatted files, so
    // a seek to this position resumes reading at the same record.
    POS = fio::unit(IU).tell();
}

void OSD_FSEEK(int IU, std::int64_t OFFSET, int WHENCE) {
    fio::Unit& u = fio::unit(IU);
    int rc = 0;
    std::int64_t target = OFFSET;
    if (WHENCE == 1) {
        const std::int64_t here = u.tell();
        if (here < 0) rc = ESPIPE;
        target = here + OFFSET;
    } else if (WHENCE == 2) {
        std::int64_t end = 0;
        rc = u.size(end);
        target = end + OFFSET;
    } else if (WHENCE != 0) {
        rc = EINVAL;
    }
    if (rc == 0) rc = u.seek(target);
    if (rc != 0) {
        mpi_stop::hold(fio::list_record({"data is ", fio::ios_text(rc)}) + '\n');
        vesk::stop(2, "Error positioning file " + u.name());
    }
}

int OSD_FSTAT(int IU, std::array<std::int64_t, 13>& STATB) {
    STATB.fill(-1);
    fio::Unit* u = fio::find_unit(IU);
    if (u == nullptr) return EBADF;

    // size() flushes pending output first, so the size counts it.
    std::int64_t bytes = -1;
    if (const int rc = u->size(bytes)) return rc;

    STATB[7] = bytes;

    // The rest of the record comes from the name the unit was opened under;
    // the size above is the open file's own. Should the name no longer lead
    // to the file (the process changed folder), only the size is filled.
    struct stat st {};
    int rc = 0;
    if (u->is_console()) {
        const int fd = u->name() == "stdin" ? STDIN_FILENO
                       : u->name() == "stderr" ? STDERR_FILENO
                                               : STDOUT_FILENO;
        rc = ::fstat(fd, &st);
    } else {
        rc = ::stat(u->name().c_str(), &st);
    }
    if (rc != 0) return 0;

    STATB[0] = static_cast<std::int64_t>(st.st_dev);
    STATB[1] = static_cast<std::int64_t>(st.st_ino);
    STATB[2] = static_cast<std::int64_t>(st.st_mode);
    STATB[3] = static_cast<std::int64_t>(st.st_nlink);
    STATB[4] = static_cast<std::int64_t>(st.st_uid);
    STATB[5] = static_cast<std::int64_t>(st.st_gid);
    STATB[6] = static_cast<std::int64_t>(st.st_rdev);
    STATB[8] = static_cast<std::int64_t>(st.st_atime);
    STATB[9] = static_cast<std::int64_t>(st.st_mtime);
    STATB[10] = static_cast<std::int64_t>(st.st_ctime);
    STATB[11] = static_cast<std::int64_t>(st.st_blksize);
    STATB[12] = static_cast<std::int64_t>(st.st_blocks);
    return 0;
}
