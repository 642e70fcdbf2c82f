// Ogg Vorbis files made in memory with libvorbisenc: mono, 44.1 kHz, a sine tone or silence. The
// tests' sound files and the data folder's short sounds come from here.
#pragma once

#include <string>

constexpr long ogg_rate = 44100;   // samples per second

// samples samples of a sine of hertz at amplitude (0..1); empty when the encoder refuses.
std::string ogg_of_tone(long samples, float hertz, float amplitude);
// samples samples of silence.
std::string ogg_of_silence(long samples);
