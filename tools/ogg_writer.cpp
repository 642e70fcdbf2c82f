#include "tools/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

std::string ogg_of_tone(long samples, float hertz, float amplitude)
{
    std::vector<float> wave(static_cast<size_t>(samples > 0 ? samples : 0));
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = amplitude * static_cast<float>(std::sin(2.0 * pi * hertz * static_cast<double>(i) / ogg_rate));
    return ogg_of_samples(wave, ogg_rate, 0.1f);
}

std::string ogg_of_samples(const std::vector<float>& wave, long rate, float quality)
{
    const long samples = static_cast<long>(wave.size());
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
    };
    while (ogg_stream_flush(&os, &page)) append(page);
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) append(page);
            }
        }
    };
    for (long done = 0; done < samples;) {
        const long n = samples - done < 1024 ? samples - done : 1024;
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i) buffer[0][i] = wave[static_cast<size_t>(done + i)];
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        done += n;
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) append(page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::string ogg_of_silence(long samples)
{
    return ogg_of_tone(samples, 0.0f, 0.0f);
}

std::string ogg_claiming_length(std::string bytes, int64_t granule)
{
    const size_t at = bytes.rfind("OggS");
    if (at == std::string::npos || bytes.size() - at < 27) return bytes;
    auto* page = reinterpret_cast<unsigned char*>(&bytes[at]);
    const size_t header = 27 + static_cast<size_t>(page[26]);
    if (bytes.size() - at < header) return bytes;
    for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(granule) >> (8 * i));
    ogg_page og{};
    og.header = page;
    og.header_len = static_cast<long>(header);
    og.body = page + header;
    og.body_len = static_cast<long>(bytes.size() - at - header);
    ogg_page_checksum_set(&og);
    return bytes;
}
