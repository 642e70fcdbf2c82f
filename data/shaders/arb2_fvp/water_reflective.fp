# /shaders/arb2_fvp/water_reflective.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
