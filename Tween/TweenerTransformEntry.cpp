// The move, scale, rotate and face entry points (to be built).

#include "Tween/Tweener.h"

namespace Tween {

using Target = Tweener::Target;
using Args = Tweener::Args;
using V3 = Tweener::V3;

void Tweener::MoveTo(Target /*target*/, Args /*table*/) {}
void Tweener::MoveTo(Target /*target*/, V3 /*position*/, float /*time*/) {}
void Tweener::MoveFrom(Target /*target*/, Args /*table*/) {}
void Tweener::MoveFrom(Target /*target*/, V3 /*position*/, float /*time*/) {}
void Tweener::ScaleTo(Target /*target*/, Args /*table*/) {}
void Tweener::ScaleTo(Target /*target*/, V3 /*scale*/, float /*time*/) {}
void Tweener::ScaleFrom(Target /*target*/, Args /*table*/) {}
void Tweener::ScaleFrom(Target /*target*/, V3 /*scale*/, float /*time*/) {}
void Tweener::RotateTo(Target /*target*/, Args /*table*/) {}
void Tweener::RotateTo(Target /*target*/, V3 /*eulerAngles*/, float /*time*/) {}
void Tweener::RotateFrom(Target /*target*/, Args /*table*/) {}
void Tweener::RotateFrom(Target /*target*/, V3 /*eulerAngles*/, float /*time*/) {}
void Tweener::FaceTo(Target /*target*/, Args /*table*/) {}
void Tweener::FaceTo(Target /*target*/, V3 /*point*/, float /*time*/) {}
void Tweener::FaceFrom(Target /*target*/, Args /*table*/) {}
void Tweener::FaceFrom(Target /*target*/, V3 /*point*/, float /*time*/) {}

} // namespace Tween
