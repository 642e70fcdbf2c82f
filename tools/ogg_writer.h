// Ogg Vorbis files made in memory with libvorbisenc, mono: a sine tone or silence at 44.1 kHz
// (the tests' sound files), or any wave at its rate (the data folder's sounds, by sound_make);
// and such a file read back as a player's decoder reads it (libvorbisfile).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr long ogg_rate = 44100;   // samples per second

// samples samples of a sine of hertz at amplitude (0..1); empty when the encoder refuses.
std::string ogg_of_tone(long samples, float hertz, float amplitude);
// samples samples of silence.
std::string ogg_of_silence(long samples);
// The wave (samples from -1 to 1) at rate samples a second, at the encoder's quality (-0.1 to 1);
// empty when the encoder refuses.
std::string ogg_of_samples(const std::vector<float>& wave, long rate, float quality);
// The first channel of a file in memory as libvorbisfile decodes it, and its rate (rate may be
// null); empty when the bytes do not decode. The codec's error can take a sample past the
// wave's own peak.
std::vector<float> ogg_decoded(const std::string& bytes, int* rate);
// The file with its last page's granule position (the stream's length in samples, as a reader
// takes it) set to granule, the page's checksum made anew: a damaged file that every check of the
// page's own passes. The bytes unchanged when they hold no Ogg page.
std::string ogg_claiming_length(std::string bytes, int64_t granule);
