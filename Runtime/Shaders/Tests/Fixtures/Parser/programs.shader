Shader "Tests/Programs" {
SubShader {
    GpuProgramID 3
    Pass {
        Program "vp" {
            SubProgram "gles " {
                Keywords { "SPOT" "POINT" "SPOT" }
                Bind "vertex" Vertex
                Bind "texcoord" ATTR2
                Matrix 0 [_Object2World]
                Matrix 4 [_Rows] 3
                Vector 8 [_Color]
                Vector 9 [_Three] 3
                Float 10 [_Scale]
                ScalarInt 11 [_I]
                VectorInt 12 [_I2] 2
                ScalarBool 13 [_B]
                VectorBool 14 [_B2] 2
                SetBuffer 2 [_Buffer]
                "!!GLES
void main() {}"
            }
            SubProgram "gles3 " {
                Matrix 0 [_Skipped] 16
                "!!GLES3 skipped"
            }
            SubProgram {
                ConstBuffer "$Globals" 128
                Vector 0 [_InBuffer]
                Matrix 16 [_InBufferMatrix]
                BindCB "$Globals" 0
                SetTexture 0 [_MainTex] 2D 1
                SetTexture [_Second] Cube
                SetTexture 3 [_Third] 3D
                "unlabelled"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES fragment" }
        }
    }
}
}
