# /shaders/arb2_fvp/zfill.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
