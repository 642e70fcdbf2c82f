# /shaders/arb2/lit_transition_offset_map.fp: program of the shader library for the rendering path of its folder; the graphics back end reads it.
