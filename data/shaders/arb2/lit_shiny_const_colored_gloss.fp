# /shaders/arb2/lit_shiny_const_colored_gloss.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
