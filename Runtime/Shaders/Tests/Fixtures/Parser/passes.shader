Shader "Tests/Passes" {
SubShader {
    Tags { "Queue"="Overlay" }
    UsePass "Other/Shader/BASE"
    GrabPass { }
    GrabPass { Name "grab" "_GrabTexture" Tags { "A"="1" } Tags { "A"="2" "B"="3" } "_Second" }
}
Fallback "Diffuse"
Fallback "VertexLit", 1
Fallback Off
Dependency "BaseMap" = "Diffuse"
Dependency "Second" = "Other"
CustomEditor "First"
CustomEditor "Editor"
}
