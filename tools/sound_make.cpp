// sound_make: writes a short Ogg Vorbis sound (a sine tone, or silence at 0 Hz) for the data
// folder, so that no sound file has to be kept in the repository as a binary.
//
//   sound_make <out.ogg> <seconds> <hertz>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/ogg_writer.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: sound_make <out.ogg> <seconds> <hertz>\n");
        return 1;
    }
    char* end = nullptr;
    const double seconds = std::strtod(argv[2], &end);
    if (*end || !(seconds > 0.0 && seconds <= 60.0)) {
        std::fprintf(stderr, "sound_make: seconds from above 0 to 60, not \"%s\"\n", argv[2]);
        return 1;
    }
    const double hertz = std::strtod(argv[3], &end);
    if (*end || !(hertz >= 0.0 && hertz < ogg_rate / 2.0)) {
        std::fprintf(stderr, "sound_make: hertz from 0 to below %ld, not \"%s\"\n", ogg_rate / 2, argv[3]);
        return 1;
    }
    const std::string bytes = ogg_of_tone(static_cast<long>(seconds * ogg_rate), static_cast<float>(hertz), 0.25f);
    FILE* f = bytes.empty() ? nullptr : std::fopen(argv[1], "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) return 1;
    if (!ok) {
        std::fprintf(stderr, "sound_make: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
