// The declaration form the README shows, declared and read back.
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A script class that uses each kind of declaration list once, so the test below can compare what
// was written with what the runtime reports.
class Creep : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", Creep, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, health, target)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, hitsTaken)
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_Speed, "speed")
    VELMO_METHODS(TakeDamage, Flee)
    VELMO_OVERLOADS(Push, void(float), void(VelmoEngine::Vector3))
    VELMO_GETTERS(isDead)
    VELMO_EVENTS(Died)

public:
    // Named in none of the lists above. It is picked up by its name as a message method and
    // therefore comes after all listed methods.
    void Update() {}
    void TakeDamage(int32_t amount) { health -= amount; }
    managed::Ref<managed::IEnumerator> Flee() { return {}; }
    // Two overloads share this name, so the list has to spell out their signatures; the bare name
    // would not say which one is meant.
    void Push(float) {}
    void Push(VelmoEngine::Vector3) {}
    // The getter list gives only "isDead"; the accessor must carry the get_ prefix to match it.
    bool get_isDead() const { return health <= 0; }
    // An event needs this add_ and remove_ pair, named after the entry in the event list.
    void add_Died(managed::Ref<managed::Delegate>) {}
    void remove_Died(managed::Ref<managed::Delegate>) {}

    int32_t health = 10;
    managed::Ref<VelmoEngine::GameObject> target;
    int32_t hitsTaken = 0;

private:
    // Private in C++ and declared under another name, so scripts data sees "speed" and never
    // "m_Speed".
    float m_Speed = 1;
};

TEST(ScriptClassListTests, TheReadmeExampleDeclaresItsListsThenItsMessageMethods)
{
    VelmoEngine::RegisterEngineApiImage();
    managed::Image& image = managed::Image::Register("ScriptClassListTests");
    // Must run before the class is read back below.
    managed::DeclareScriptClasses<Creep>(image);
    const managed::Class* k = managed::ClassOf<Creep>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetParent(), managed::ClassOf<VelmoEngine::MonoBehaviour>());

    std::vector<std::string> fields;
    for (const managed::Field& f : k->GetFields())
        fields.push_back(f.GetName());
    // The order is that of the field lists, one list after the other, with the renamed field under
    // its declared name.
    EXPECT_EQ(fields, (std::vector<std::string>{"health", "target", "hitsTaken", "speed"}));
    // The flags are compared whole, so an additional flag would fail as well as a missing one.
    EXPECT_EQ(k->FindField("hitsTaken")->GetFlags(), managed::kFieldPublic | managed::kFieldNotSerialized);
    EXPECT_EQ(k->FindField("speed")->GetFlags(), managed::kFieldSerializeField);

    std::vector<std::string> methods;
    for (const managed::Method& m : k->GetMethods())
        methods.push_back(m.GetName());
    // The lists first, in their order; then the message methods found by name.
    EXPECT_EQ(methods, (std::vector<std::string>{"TakeDamage", "Flee", "Push", "Push", "get_isDead", "add_Died",
                                                 "remove_Died", "Update"}));
    // Looked up under the bare names, without the accessor prefixes.
    EXPECT_NE(k->FindProperty("isDead"), nullptr);
    EXPECT_NE(k->FindEvent("Died"), nullptr);
}

// A parent with a message method, and a helper base beside it without any: nothing of the helper is declared.
class Minion : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", Minion, VelmoEngine::MonoBehaviour)

public:
    void Update() {}
};

// A plain C++ base that is no managed class; its method must not appear among those of Boss.
struct Loot
{
    int32_t Drop() const { return 3; }
};

// Two C++ bases, but VELMO_SCRIPT names only Minion as the managed parent.
class Boss : public Minion, public Loot
{
    VELMO_SCRIPT("Game", Boss, Minion)

public:
    void OnDestroy() {}
};

TEST(ScriptClassListTests, AMessageMethodOfTheParentChainStaysTheParentsBesideAHelperBase)
{
    VelmoEngine::RegisterEngineApiImage();
    managed::Image& image = managed::Image::Register("ScriptClassListTests.Boss");
    managed::DeclareScriptClasses<Minion, Boss>(image);
    const managed::Class* boss = managed::ClassOf<Boss>();
    const managed::Class* minion = managed::ClassOf<Minion>();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetParent(), minion);
    std::vector<std::string> methods;
    for (const managed::Method& m : boss->GetMethods())
        methods.push_back(m.GetName());
    // Neither the inherited Update nor Drop from the helper base is declared a second time on
    // Boss.
    EXPECT_EQ(methods, (std::vector<std::string>{"OnDestroy"}));
    // Update is the parent's, found through it.
    EXPECT_NE(boss->FindMethod("Update"), nullptr);
    // The count -1 accepts any number of parameters, and the flag limits the search to Minion
    // itself. Equal pointers show that Boss reaches Minion's own method and not a copy.
    EXPECT_EQ(boss->FindMethod("Update"), minion->FindMethod("Update", -1, managed::kMethodThisClassOnly));
}

} // namespace
