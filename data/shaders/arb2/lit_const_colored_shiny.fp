# /shaders/arb2/lit_const_colored_shiny.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
