// Print jobs: StartDocPrinterW opens a job on a printer handle and its spool
// file in the spool folder, WritePrinter appends its bytes to that file,
// EndDocPrinterW sends the file to the port in one piece (the port's file is
// replaced the way a file write replaces it: never through a link, a new file
// private to the owner, a read-only or busy file refused), AbortPrinter drops
// the job. Every job of the machine stays listed for the tests, its spool file
// with it, as with a printer that keeps printed documents.
#include "spooler/spooler_internal.h"

#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "machine/paths.h"

#include <w32/kernel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace w32::spooler {

using w32::kernel::Fail;
using w32::machine::EqualNoCase;

namespace {

bool IsPathPort(const std::u16string& port) {
    if (port.size() >= 3 && port[1] == u':' && (port[2] == u'\\' || port[2] == u'/')) return true;
    return port.size() >= 2 && port[0] == u'\\' && port[1] == u'\\';
}

Job* OpenJob(HANDLE h, PrinterHandle*& ph) {
    ph = FromHandle(h);
    if (!ph) return nullptr;
    if (ph->job < 0) return Fail(ERROR_SPL_NO_STARTDOC, nullptr);
    return &Jobs()[size_t(ph->job)];
}

// The folder of the spool files, as a Windows path with its backslash.
std::u16string SpoolFolder() {
    return w32::machine::SystemDirectory() + u"\\spool\\PRINTERS\\";
}

void CloseSpoolFile(Job& job) {
    if (job.spoolFd >= 0) close(job.spoolFd);
    job.spoolFd = -1;
}

void RemoveSpoolFile(Job& job) {
    CloseSpoolFile(job);
    if (!job.spoolHost.empty()) unlink(job.spoolHost.c_str());
}

// The job as the tests see it: its size, and its bytes read from its spool
// file when asked.
w32test::PrintJob Described(const Job& job, bool readBytes) {
    w32test::PrintJob out = job.info;
    struct stat info {};
    if (job.spoolHost.empty()) return out;
    if (!readBytes) {
        if (stat(job.spoolHost.c_str(), &info) == 0) out.size = static_cast<unsigned long long>(info.st_size);
    } else if (w32::kernel::ReadHostFile(job.spoolHost, out.bytes)) {
        out.size = out.bytes.size();
    } else {
        out.bytes.clear();
    }
    return out;
}

std::vector<w32test::PrintJob> ListJobs(const std::u16string& printerName, bool readBytes) {
    std::lock_guard lock(Mutex());
    std::vector<w32test::PrintJob> out;
    for (const Job& j : Jobs())
        if (printerName.empty() || EqualNoCase(j.info.printer, printerName))
            out.push_back(Described(j, readBytes));
    return out;
}

} // namespace

void ForgetAllJobs() {
    for (Job& job : Jobs())
        RemoveSpoolFile(job);
    Jobs().clear();
    // A spool file of an earlier run of a kept machine belongs to no job now.
    std::error_code ec;
    const std::string folder = w32::machine::HostPath(SpoolFolder());
    if (folder.empty()) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
}

std::u16string PortPath(const std::u16string& printer, const std::u16string& port) {
    if (EqualNoCase(port, w32test::kQrPort)) {
        // The printer's name as one file name: characters a file name cannot
        // hold become '_', so the file stays inside the spool folder.
        std::u16string file = printer;
        for (char16_t& c : file)
            if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
                c = u'_';
        if (file == u"." || file == u"..") file = u"_";
        return u"C:\\spool\\" + file + u".prn";
    }
    if (IsPathPort(port)) return port;
    return u"";
}

bool FinishJob(PrinterHandle& ph, bool print) {
    if (ph.job < 0) return true;
    Job& job = Jobs()[size_t(ph.job)];
    ph.job = -1;
    CloseSpoolFile(job);
    if (!print) {
        job.info.state = w32test::PrintJob::State::Aborted;
        return true;
    }
    if (!job.info.outputFile.empty()) {
        const std::string host = w32::machine::HostPath(job.info.outputFile);
        if (host.empty() || !w32::kernel::CopyHostFile(job.spoolHost, host)) {
            job.info.state = w32test::PrintJob::State::Failed;
            if (host.empty()) SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    job.info.state = w32test::PrintJob::State::Printed;
    return true;
}

} // namespace w32::spooler

using namespace w32::spooler;

W32API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL, 0);
    auto* di = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    if (!di) return Fail(ERROR_INVALID_PARAMETER, 0);
    if (ph->job >= 0) return Fail(ERROR_INVALID_PRINTER_STATE, 0);
    const std::u16string port = PortOf(ph->printer);
    std::u16string target;
    if (di->pOutputFile && *di->pOutputFile) {
        target = di->pOutputFile;
    } else if (EqualNoCase(port, u"FILE:")) {
        SetLastError(ERROR_CANCELLED); // nobody named the file to print to
        return 0;
    } else {
        target = PortPath(ph->printer, port);
    }
    if (!target.empty()) {
        const std::string host = w32::machine::HostPath(target);
        if (host.empty()) return Fail(ERROR_INVALID_NAME, 0);
        const std::filesystem::path folder = std::filesystem::path(host).parent_path();
        std::error_code ec;
        // The printer's own port file lies in a folder of the machine, made
        // when missing and never reached through a link.
        if (EqualNoCase(port, w32test::kQrPort) && !(di->pOutputFile && *di->pOutputFile)) {
            if (!w32::machine::MakeFolders(folder.string())) return Fail(ERROR_PATH_NOT_FOUND, 0);
        } else if (!std::filesystem::is_directory(folder, ec)) {
            return Fail(ERROR_PATH_NOT_FOUND, 0);
        }
    }
    Job job;
    job.info.id = DWORD(Jobs().size() + 1);
    job.info.printer = ph->printer;
    job.info.document = di->pDocName ? di->pDocName : u"";
    job.info.outputFile = target;
    char name[16];
    std::snprintf(name, sizeof name, "%05lu.SPL", static_cast<unsigned long>(job.info.id));
    job.info.spoolFile = SpoolFolder() + std::u16string(name, name + std::strlen(name));
    job.spoolHost = w32::machine::HostPath(job.info.spoolFile);
    if (!w32::machine::MakeFolders(std::filesystem::path(job.spoolHost).parent_path().string()))
        return Fail(ERROR_PATH_NOT_FOUND, 0);
    job.spoolFd = open(job.spoolHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (job.spoolFd < 0) {
        SetLastError(w32::kernel::ErrorFromErrno(errno));
        return 0;
    }
    Jobs().push_back(std::move(job));
    ph->job = int(Jobs().size() - 1);
    return Jobs().back().info.id;
}

W32API BOOL StartPagePrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = nullptr;
    Job* job = OpenJob(hPrinter, ph);
    if (!job) return FALSE;
    ++job->info.pages;
    return TRUE;
}

W32API BOOL EndPagePrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = nullptr;
    return OpenJob(hPrinter, ph) ? TRUE : FALSE;
}

W32API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = nullptr;
    Job* job = OpenJob(hPrinter, ph);
    if (!job) return FALSE;
    if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    if (w32::machine::InjectFault(w32test::Fault::WritePrinter)) return Fail(ERROR_WRITE_FAULT);
    if (!w32::kernel::WriteAll(job->spoolFd, pBuf, cbBuf)) return Fail(w32::kernel::ErrorFromErrno(errno));
    *pcWritten = cbBuf;
    return TRUE;
}

W32API BOOL EndDocPrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = nullptr;
    if (!OpenJob(hPrinter, ph)) return FALSE;
    return FinishJob(*ph, true) ? TRUE : FALSE;
}

W32API BOOL AbortPrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = nullptr;
    if (!OpenJob(hPrinter, ph)) return FALSE;
    return FinishJob(*ph, false) ? TRUE : FALSE;
}

namespace w32test {

std::u16string PortFile(const std::u16string& printerName) {
    std::lock_guard lock(Mutex());
    const std::u16string port = PortOf(printerName);
    return port.empty() ? u"" : PortPath(NameOf(printerName), port);
}

std::string PortBytes(const std::u16string& printerName) {
    std::lock_guard lock(Mutex());
    const std::vector<Job>& jobs = w32::spooler::Jobs();
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        if (EqualNoCase(it->info.printer, printerName) && it->info.state == PrintJob::State::Printed)
            return Described(*it, true).bytes;
    return "";
}

void ForgetFinishedJobs() {
    std::lock_guard lock(Mutex());
    std::vector<Job>& jobs = w32::spooler::Jobs();
    bool open = false;
    for (Job& j : jobs) {
        if (j.info.state == PrintJob::State::Spooling)
            open = true;
        else
            RemoveSpoolFile(j);
    }
    // Open handles address their job by its place in the list.
    if (!open) jobs.clear();
}

std::vector<PrintJob> Jobs(const std::u16string& printerName) {
    return ListJobs(printerName, true);
}

std::vector<PrintJob> JobsWithoutBytes(const std::u16string& printerName) {
    return ListJobs(printerName, false);
}

} // namespace w32test
