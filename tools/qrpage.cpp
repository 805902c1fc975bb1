// qrpage: draws one page of a print job as the printer would and writes it
// as a grey PNG, for a person to look at.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: qrpage JOBFILE PAGE OUT.png\n\n"
                     "Draws page PAGE (1 is the first page of the job) of a QR-586 print job as the\n"
                     "printer would put it on paper (text as one box per character) and writes it\n"
                     "to OUT.png.\n";
        return 2;
    }
    std::string bytes, error;
    if (!jobreader::ReadFileBytes(argv[1], bytes, error)) {
        std::cerr << "qrpage: " << error << "\n";
        return 2;
    }
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    const int wanted = std::atoi(argv[2]);
    int number = 0;
    for (const jobreader::Job& job : file.jobs)
        for (const jobreader::Page& page : job.pages)
            if (++number == wanted) {
                if (!pageraster::WritePng(pageraster::RenderPage(page), argv[3], error)) {
                    std::cerr << "qrpage: " << error << "\n";
                    return 1;
                }
                return 0;
            }
    std::cerr << "qrpage: the job has " << number << " pages\n";
    return 1;
}
