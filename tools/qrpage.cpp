// qrpage: draws one page of a print job as the printer would and writes it
// as a grey PNG, for a person to look at.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

constexpr char kUsage[] = "usage: qrpage JOBFILE PAGE OUT.png\n"
                          "\n"
                          "Draws page PAGE (1 is the first page of the file, counted over all its jobs)\n"
                          "of a QR-586 print job as the printer would put it on paper (text as one box\n"
                          "per character) and writes it to OUT.png, an 8-bit grey PNG at the job's\n"
                          "resolution (zlib-compressed). The job is read piece by piece; only the page\n"
                          "drawn is held.\n"
                          "\n"
                          "Exit status: 0 written; 2 wrong arguments, a job file that cannot be read, a\n"
                          "page the job does not hold, or an OUT.png that cannot be written.\n";

// Keeps the items of one page (counted over all jobs) and counts the pages
// of the file; stops the reading once that page is whole.
class PageTaker : public jobreader::ItemVisitor {
  public:
    explicit PageTaker(long long wanted) : wanted_(wanted) {}
    bool OnItem(const jobreader::Place& place, const jobreader::Item& item) override {
        return TakeItem(place, jobreader::Item(item));
    }
    bool TakeItem(const jobreader::Place& place, jobreader::Item&& item) override {
        if (place.section != jobreader::Section::Page) return !found_;
        if (place.job != job_ || place.page != page_) {
            if (found_) return false; // the wanted page has ended
            job_ = place.job;
            page_ = place.page;
            ++pages_;
            found_ = pages_ == wanted_;
        }
        if (found_) taken_.items.push_back(std::move(item));
        return true;
    }
    void OnProblem(const jobreader::Problem&, bool) override {}

    bool found() const { return found_; }
    long long pages() const { return pages_; }
    const jobreader::Page& page() const { return taken_; }

  private:
    long long wanted_;
    int job_ = 0, page_ = 0;
    long long pages_ = 0;
    bool found_ = false;
    jobreader::Page taken_;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() != 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& path = args[0];
    const std::string& number = args[1];
    long long wanted = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), wanted);
    if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() || wanted < 1) {
        std::cerr << "qrpage: the page is a number from 1, not \"" << number << "\"\n";
        return 2;
    }
    PageTaker taker(wanted);
    jobreader::StreamSummary summary;
    std::string error;
    if (!jobreader::VisitFile(path, {}, taker, summary, error)) {
        std::cerr << "qrpage: " << error << "\n";
        return 2;
    }
    if (!taker.found()) {
        std::cerr << "qrpage: " << path << " has " << taker.pages()
                  << (taker.pages() == 1 ? " page" : " pages") << "; page " << wanted << " is not in it\n";
        return 2;
    }
    if (!pageraster::WritePng(pageraster::RenderPage(taker.page()), args[2], error)) {
        std::cerr << "qrpage: " << error << "\n";
        return 2;
    }
    return 0;
}
