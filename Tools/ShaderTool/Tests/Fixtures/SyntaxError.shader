// A state command after the last pass of a subshader: a syntax error at the
// subshader's closing brace, line 8; the warning stays a warning.
Shader "Test/SyntaxError" {
  SubShader {
    Pass { }
    #warning kept as a warning
    ZWrite Off
  }
}
