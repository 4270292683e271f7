#pragma once
// The beam, pulse and chain towers' fixture: the combat fixture with a catalogue of nine kinds (4 the pulse, 7 the
// beam, 8 the chain tower; the others plain), enemies standing still on the live list where a test puts them, and
// towers made in code, started and built where they stand.
//
//   class MyTest : public Game::Tests::TowerKindsTest {};
//   TEST_F(MyTest, Strikes)
//   {
//       Ref<Game::BaseEnemy> enemy = Standing("E", {1, 0, 0});
//       Ref<Game::ChainTower> tower = MakeTower<Game::ChainTower>(8, {0, 0, 0});
//       Step();
//   }

#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Game::Tests {

class TowerKindsTest : public CombatTest
{
protected:
    // Damage per hit (per second for the pulse) against every enemy type.
    static constexpr float kPulseDamage = 6.0f;
    static constexpr float kBeamDamage = 10.0f;
    static constexpr float kChainDamage = 10.0f;
    static constexpr float kChainSpecialFactor = 2.0f;
    static constexpr float kBeamWidth = 0.3f;
    // Small enough that many small hits add up exactly in a float.
    static constexpr float kHealth = 200.0f;

    void TearDown() override
    {
        for (SInt32 id : natives)
            if (::Object* object = ::Object::IDToPointer(id))
                DeleteObject(object);
        natives.clear();
        CombatTest::TearDown();
    }

    void SetUp() override
    {
        CombatTest::SetUp();
        towers = TowerManager::get_Instance();
        catalog = ItemCatalog::get_Instance();
        catalog->entries->Clear();
        ASSERT_TRUE(catalog->ReadCatalogue(managed::String::FromUtf8(Catalogue()))) << log.Console();
        towers->catalog = catalog;
        log.Clear();
    }

    // Kind 4: range 3, damage 6 a second. Kind 7: range 5, two shots a second, width 0.3 (twice that from level
    // 0). Kind 8: range 3, chain count 4 and radius 1.5, special kinds twice the damage; levels 0 to 2 count 1, 2
    // and 9.
    static std::string Catalogue()
    {
        std::string items;
        for (int32_t kind = 0; kind < TowerManager::kKindCount; ++kind)
        {
            std::string extra;
            std::string levels = "[]";
            std::string range = "2.0";
            std::string rate = "1.0";
            std::string damage = "1";
            if (kind == 4)
            {
                range = "3.0";
                damage = "6";
            }
            else if (kind == 7)
            {
                range = "5.0";
                rate = "2.0";
                damage = "10";
                extra = R"(, "scaled_modifier": "0.3")";
                levels = R"([{"price": "5", "range_in_units": "5.0", "level_damage_scale": "1",
                               "level_scaled_factor": "2"},
                              {"price": "5", "range_in_units": "5.0", "level_damage_scale": "1",
                               "level_scaled_factor": "3"}])";
            }
            else if (kind == 8)
            {
                range = "3.0";
                damage = "10";
                extra = R"(, "chain_hop_count": "4", "chain_reach_in_units": "1.5", "special_enemy_factor": "2")";
                std::string level;
                for (const char* count : {"1", "2", "9"})
                    level += std::string(level.empty() ? "" : ",") + R"({"price": "5", "range_in_units": "3.0",
                        "level_damage_scale": "1", "chain_hop_count": ")" + count +
                             R"(", "chain_reach_in_units": "1.5", "special_enemy_factor": "2"})";
                levels = "[" + level + "]";
            }
            items += std::string(items.empty() ? "" : ",") + R"({"uid": ")" + std::to_string(kind) +
                     R"(", "price": "10", "unlock": "0", "slotno": ")" + std::to_string(kind) +
                     R"(", "title": "A", "description_textid": "B", "tip_text_item_id": "C", "range_in_units": ")" +
                     range + R"(", "fire_rate_value": ")" + rate + R"(", "projectile_speed": "8.0",
                     "damage": {"vs_enemy": "-1", "hit_value": ")" + damage + R"("}, "upgrade": )" + levels + extra +
                     "}";
        }
        return R"({"market": {"items": [)" + items + "]}}";
    }

    // An enemy standing at a point: alive on the enemy manager's live list, its own updates off.
    Ref<BaseEnemy> Standing(const std::string& name, VelmoEngine::Vector3 at, int32_t type = 0,
                            float health = kHealth)
    {
        Ref<VelmoEngine::GameObject> root = MakeGameObject(name);
        root->get_transform()->set_position(at);
        Ref<BaseEnemy> enemy = Add<BaseEnemy>(root);
        enemy->set_enabled(false);
        enemy->enemyType = type;
        enemy->alive = true;
        enemy->dead = false;
        enemy->health = health;
        enemy->maxHealth = health;
        enemy->armour = 0.0f;
        enemy->damageMultiplier = 1.0f;
        enemies->liveEnemies->Add(enemy);
        return enemy;
    }

    // Frames in a second of the fixture's clock.
    static int32_t FramesPerSecond()
    {
        return static_cast<int32_t>(1.0f / VelmoEngine::Time::get_deltaTime() + 0.5f);
    }

    static float Lost(const Ref<BaseEnemy>& enemy) { return enemy->maxHealth - enemy->get_Health(); }

    // A tower of the kind at a point, started (one frame) and built; configure runs before the start.
    template <typename T, typename Configure>
    Ref<T> MakeTower(int32_t kind, VelmoEngine::Vector3 at, Configure configure)
    {
        Ref<VelmoEngine::GameObject> root = MakeGameObject("Tower" + std::to_string(kind));
        root->get_transform()->set_position(at);
        Ref<T> tower = Add<T>(root);
        tower->kind = kind;
        configure(tower);
        Step();
        tower->Build(nullptr, nullptr);
        return tower;
    }
    template <typename T>
    Ref<T> MakeTower(int32_t kind, VelmoEngine::Vector3 at)
    {
        return MakeTower<T>(kind, at, [](const Ref<T>&) {});
    }

    // A renderer on the object with an engine material of a shader that has the main colour and texture, so
    // the material keeps what the tower writes; answers the renderer's own material.
    Ref<VelmoEngine::Material> GiveMaterial(const Ref<VelmoEngine::GameObject>& object)
    {
        auto* shader = static_cast<::Shader*>(ProduceObject(::Shader::kClassID, 0, kMemShader, 0));
        shader->SetScript(EngineString("Shader \"Test/TowerKindsColour\" { Properties { _Color (\"Main Color\", "
                                       "Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = \"white\" {} }"
                                       " SubShader { Pass { Color [_Color] } } }"));
        natives.push_back(shader->GetInstanceID());
        ::Material* native = ::Material::CreateForShader(shader, 0);
        natives.push_back(native->GetInstanceID());
        Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
        BindScriptingObject(material.Get(), native);
        const Ref<VelmoEngine::Renderer> renderer = Add<VelmoEngine::MeshRenderer>(object);
        renderer->set_material(material);
        // The renderer's own instance, the one the towers write to.
        return renderer->get_material();
    }

    Ref<TowerManager> towers;
    Ref<ItemCatalog> catalog;
    std::vector<SInt32> natives;
};

} // namespace Game::Tests
