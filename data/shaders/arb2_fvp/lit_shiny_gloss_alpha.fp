# /shaders/arb2_fvp/lit_shiny_gloss_alpha.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
