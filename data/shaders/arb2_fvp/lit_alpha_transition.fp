# /shaders/arb2_fvp/lit_alpha_transition.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
