// Print jobs: StartDocPrinterW opens a job on a printer handle, WritePrinter
// collects its bytes, EndDocPrinterW sends them to the port in one piece
// (the port's file is replaced the way a file write replaces it: never
// through a link, a new file private to the owner, a read-only or busy file
// refused), AbortPrinter drops them. Every job of the machine stays listed for
// the tests with the bytes it was given.
#include "spooler/spooler_internal.h"

#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "machine/paths.h"

#include <w32/kernel.h>

#include <filesystem>
#include <string_view>

namespace w32::spooler {

using w32::machine::EqualNoCase;

namespace {

bool IsPathPort(const std::u16string& port) {
    if (port.size() >= 3 && port[1] == u':' && (port[2] == u'\\' || port[2] == u'/')) return true;
    return port.size() >= 2 && port[0] == u'\\' && port[1] == u'\\';
}

w32test::PrintJob* OpenJob(HANDLE h, PrinterHandle*& ph) {
    ph = FromHandle(h);
    if (!ph) return nullptr;
    if (ph->job < 0) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return nullptr;
    }
    return &Jobs()[size_t(ph->job)];
}

} // namespace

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
    w32test::PrintJob& job = Jobs()[size_t(ph.job)];
    ph.job = -1;
    if (!print) {
        job.state = w32test::PrintJob::State::Aborted;
        return true;
    }
    if (!job.outputFile.empty()) {
        const std::string host = w32::machine::HostPath(job.outputFile);
        if (host.empty() || !w32::kernel::WriteHostFile(host, job.bytes)) {
            job.state = w32test::PrintJob::State::Failed;
            if (host.empty()) SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    job.state = w32test::PrintJob::State::Printed;
    return true;
}

} // namespace w32::spooler

using namespace w32::spooler;

W32API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return 0;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    auto* di = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    if (!di) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (ph->job >= 0) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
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
        if (host.empty()) {
            SetLastError(ERROR_INVALID_NAME);
            return 0;
        }
        const std::filesystem::path folder = std::filesystem::path(host).parent_path();
        std::error_code ec;
        if (EqualNoCase(port, w32test::kQrPort) && !(di->pOutputFile && *di->pOutputFile))
            std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
    }
    w32test::PrintJob job;
    job.id = DWORD(Jobs().size() + 1);
    job.printer = ph->printer;
    job.document = di->pDocName ? di->pDocName : u"";
    job.outputFile = target;
    Jobs().push_back(std::move(job));
    ph->job = int(Jobs().size() - 1);
    return Jobs().back().id;
}

W32API BOOL StartPagePrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = nullptr;
    w32test::PrintJob* job = OpenJob(hPrinter, ph);
    if (!job) return FALSE;
    ++job->pages;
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
    w32test::PrintJob* job = OpenJob(hPrinter, ph);
    if (!job) return FALSE;
    if (!pcWritten || (!pBuf && cbBuf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcWritten = 0;
    if (w32::machine::InjectFault(w32test::Fault::WritePrinter)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    job->bytes.append(static_cast<const char*>(pBuf), cbBuf);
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
    const std::vector<PrintJob>& jobs = w32::spooler::Jobs();
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        if (EqualNoCase(it->printer, printerName) && it->state == PrintJob::State::Printed) return it->bytes;
    return "";
}

void ForgetFinishedJobs() {
    std::lock_guard lock(Mutex());
    std::vector<PrintJob>& jobs = w32::spooler::Jobs();
    bool open = false;
    for (PrintJob& j : jobs) {
        if (j.state == PrintJob::State::Spooling) {
            open = true;
        } else {
            j.bytes.clear();
            j.bytes.shrink_to_fit();
        }
    }
    // Open handles address their job by its place in the list.
    if (!open) jobs.clear();
}

std::vector<PrintJob> Jobs(const std::u16string& printerName) {
    std::lock_guard lock(Mutex());
    std::vector<PrintJob> out;
    for (const PrintJob& j : w32::spooler::Jobs())
        if (printerName.empty() || EqualNoCase(j.printer, printerName)) out.push_back(j);
    return out;
}

} // namespace w32test
