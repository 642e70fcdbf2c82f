// Ogg Vorbis files made in memory with libvorbisenc, mono: a sine tone or silence at 44.1 kHz
// (the tests' sound files), or any wave at its rate (the data folder's sounds, by sound_make).
#pragma once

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
