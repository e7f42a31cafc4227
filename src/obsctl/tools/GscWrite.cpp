// gscwrite STARLIST FOLDER: builds the eight catalogue layers in FOLDER from a text star list of lines
// "ra dec mag [class]" (degrees).
#include <cstdio>

#include "CatGscWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gscwrite STARLIST FOLDER\n");
        return 2;
    }
    CCatGscWriter writer;
    std::vector<CCatGscWriterStar> stars;
    if (!writer.ReadList(argv[1], &stars) || !writer.Write(argv[2], stars)) {
        std::fprintf(stderr, "gscwrite: %s\n", writer.GetErrorText().GetString());
        return 1;
    }
    std::printf("%zu stars written to %s\n", stars.size(), argv[2]);
    return 0;
}
