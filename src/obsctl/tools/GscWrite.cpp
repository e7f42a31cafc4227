// gscwrite STARLIST FOLDER: builds the eight catalogue layers of the image matching in FOLDER from a text star
// list of lines "ra dec mag [class]" (degrees; class 1 a star). tools/cxs-build writes such a list from the
// GSC 1.x text files.
// gscwrite --simulated-sky [--limit MAG] FOLDER: the same layers of the simulated cameras' sky, the chart's
// star data (the converted data when it is installed) and their faint stars, down to MAG (11 unless given).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CatGscWriter.h"

namespace {

constexpr double kSimulatedSkyLimit = 11.0;

int Usage()
{
    std::fprintf(stderr, "usage: gscwrite STARLIST FOLDER\n       gscwrite --simulated-sky [--limit MAG] FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    CCatGscWriter writer;
    if (argc >= 3 && std::strcmp(argv[1], "--simulated-sky") == 0) {
        double limit = kSimulatedSkyLimit;
        int next = 2;
        if (argc == 5 && std::strcmp(argv[2], "--limit") == 0) {
            char* end = nullptr;
            limit = std::strtod(argv[3], &end);
            if (!end || *end || !(limit > 0.0 && limit <= 13.0)) {
                std::fprintf(stderr, "gscwrite: the limit is a magnitude above 0 and at most 13\n");
                return 2;
            }
            next = 4;
        } else if (argc != 3) {
            return Usage();
        }
        if (!writer.WriteWholeSimSky(argv[next], limit)) {
            std::fprintf(stderr, "gscwrite: %s\n", writer.GetErrorText().GetString());
            return 1;
        }
        std::printf("the simulated sky down to magnitude %.1f written to %s\n", limit, argv[next]);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-') return Usage();
    std::vector<CCatGscWriterStar> stars;
    if (!writer.ReadList(argv[1], &stars) || !writer.Write(argv[2], stars)) {
        std::fprintf(stderr, "gscwrite: %s\n", writer.GetErrorText().GetString());
        return 1;
    }
    std::printf("%zu stars written to %s\n", stars.size(), argv[2]);
    return 0;
}
