# /shaders/arb2_fvp/unlit_translucent_slider.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
