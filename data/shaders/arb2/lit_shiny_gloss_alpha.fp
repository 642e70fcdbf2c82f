# /shaders/arb2/lit_shiny_gloss_alpha.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
