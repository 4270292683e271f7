// No subshader runs: the only pass's programs are of no kind the device
// knows, and the shader has no fallback. It draws as the error shader.
Shader "Test/Unsupported" {
  Properties {
    _Color ("Colour", Color) = (0, 1, 0, 1)
  }
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles " { "not a program of any kind" }
        SubProgram "gles3 " { "not a program of any kind" }
      }
    }
  }
  Fallback Off
}
