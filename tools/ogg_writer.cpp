/*
 * Encodes mono float waves to Ogg Vorbis in memory, decodes such bytes back, and can rewrite the
 * length that a finished file claims. Silence is made by the tone maker and a tone is handed on as
 * a wave, so one function does all the encoding. Decoding gives libvorbisfile a cursor over the
 * caller's string through the three callbacks. No state outlives a call.
 */
#include "tools/ogg_writer.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double pi = 3.14159265358979323846;

// A file in memory as libvorbisfile reads it: read, seek and tell over the bytes. (Stdio's
// callbacks over no file at all would leave what the reader sees to the C library.)
struct memory_source_t {
    // Borrowed from the caller, so the string must outlive the reader that uses this source.
    const std::string* bytes;
    size_t at = 0;
};
size_t memory_read(void* out, size_t size, size_t count, void* source)
{
    auto* m = static_cast<memory_source_t*>(source);
    // Reading and seeking both keep the cursor at or below the size, so this subtraction cannot
    // wrap. At the end it gives 0, which the reader takes as end of file.
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}
int memory_seek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<memory_source_t*>(source);
    const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(m->at)
                                                                      : static_cast<long long>(m->bytes->size());
    const long long to = base + offset;
    // The position just past the last byte is allowed, because libvorbisfile seeks there to learn
    // the file's length.
    if (to < 0 || to > static_cast<long long>(m->bytes->size())) return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}
long memory_tell(void* source)
{
    return static_cast<long>(static_cast<memory_source_t*>(source)->at);
}

}  // namespace

std::string ogg_of_tone(long samples, float hertz, float amplitude)
{
    // A negative count is treated as zero, since the cast to size_t would otherwise ask for a huge
    // vector.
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
    // Only the info struct exists at this point, so a refusal has nothing else to release.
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
    // The decoder needs these three headers in this order before any audio. The flush below then
    // closes their last page, so that audio starts on a fresh one.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
    };
    while (ogg_stream_flush(&os, &page)) append(page);
    // Moves every block the encoder has ready through analysis and bitrate management into the
    // stream, and appends only pages that are full. A partly filled page waits for later packets
    // or for the final flush.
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
    // Feeds the wave in pieces of at most 1024 samples and drains after each: 2500 samples go in
    // as 1024, 1024 and 452.
    for (long done = 0; done < samples;) {
        const long n = samples - done < 1024 ? samples - done : 1024;
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i) buffer[0][i] = wave[static_cast<size_t>(done + i)];
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        done += n;
        drain();
    }
    // A count of zero tells the encoder that the input has ended, so it releases the samples it
    // still holds and marks the last packet. The drain and the flush after it are needed to get
    // that tail into the output.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) append(page);
    // Released in reverse order of setup: the block refers to the dsp state, and that state to the
    // info, so the info goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<float> ogg_decoded(const std::string& bytes, int* rate)
{
    std::vector<float> out;
    OggVorbis_File vf;
    memory_source_t source{&bytes};
    // The close callback is null because the bytes belong to the caller.
    const ov_callbacks memory = {&memory_read, &memory_seek, nullptr, &memory_tell};
    if (ov_open_callbacks(&source, &vf, nullptr, 0, memory) != 0) return out;
    if (rate) *rate = static_cast<int>(ov_info(&vf, -1)->rate);
    float** pcm = nullptr;
    int section = 0;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) out.insert(out.end(), pcm[0], pcm[0] + n);
    ov_clear(&vf);
    // The loop ends with 0 at the end of the stream and a negative value on an error. An error
    // discards what was decoded so far, though the rate has already been stored.
    if (n < 0) out.clear();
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
    // An Ogg page header is 27 fixed bytes followed by a segment table whose entry count is in
    // byte 26: with 5 segments the header takes 32 bytes.
    const size_t header = 27 + static_cast<size_t>(page[26]);
    if (bytes.size() - at < header) return bytes;
    // The granule position fills bytes 6 to 13, low byte first: 44100 (0xAC44) is stored as 44 AC
    // and six zero bytes.
    for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(granule) >> (8 * i));
    ogg_page og{};
    og.header = page;
    og.header_len = static_cast<long>(header);
    og.body = page + header;
    og.body_len = static_cast<long>(bytes.size() - at - header);
    // Must come after the granule is written, because the checksum covers the header as well as
    // the body.
    ogg_page_checksum_set(&og);
    return bytes;
}
