# /shaders/arb2/ui_colored.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
