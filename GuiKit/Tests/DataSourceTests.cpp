// The data source and its bindings: a label's text kept on a member of whichever object the data source holds.
#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/Bindings/dfDataSource.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/MemberRefTestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <string>
#include <vector>

namespace datasourcetests {

using GuiKit::dfDataSource;
using GuiKit::dfDataSourceBinding;
using GuiKit::dfLabel;
using GuiKit::dfMemberRef;
using GuiKit::dfRetiredBinding;
using managed::Ref;
using memberreftest::RaisedClass;

// A plain data object of the game's: the data source looks for its type in the kit's image and the game's.
class ScoreCard : public managed::Object
{
    // The names listed in these macros are the ones a binding can find by text. Title is reached
    // through get_Title and set_Title; the lower-case title behind it is not listed.
    VELMO_SCRIPT("", ScoreCard, managed::Object)
    VELMO_FIELDS(managed::kFieldPublic, Score)
    VELMO_PROPERTIES(Title)
    VELMO_METHODS(Bump)

public:
    // Spelled out because the constructor taking a score would otherwise suppress the implicit
    // default one.
    ScoreCard() = default;
    explicit ScoreCard(int32_t score) : Score(score) {}
    int32_t Score = 0;
    Ref<managed::String> title;
    Ref<managed::String> get_Title() { return title; }
    void set_Title(Ref<managed::String> value) { title = std::move(value); }
    void Bump() { ++Score; }
};
// Another data class without the bound member.
class Blank : public managed::Object
{
    VELMO_SCRIPT("", Blank, managed::Object)
};

monotest::ScriptImageRegistration s_GameScripts(GuiKit::KitTexts::kGameImageName.data(), [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<ScoreCard, Blank>(image);
});

Ref<managed::String> S(const char* text) { return managed::String::FromUtf8(text); }

// Sets up one data source on its own game object and one label as the target; bindings are added
// by each test, so it decides whether the object or the binding comes first.
class DataSourceTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Data");
        m_Source = managed::As<dfDataSource>(go->AddComponent(managed::TypeOf<dfDataSource>()));
        ASSERT_TRUE(m_Source);
        m_Label = AddControl<dfLabel>(nullptr, "Score");
        // A marker: as long as the label reads "-", no binding has copied into it.
        m_Label->set_Text(S("-"));
    }
    void TearDown() override
    {
        // The fixture's own references go before the base class tears down, so none of them is
        // still held while that runs.
        m_Changes.clear();
        m_Source.Reset();
        m_Label.Reset();
        GuiKitTest::TearDown();
    }

    // A binding of the label's text on the held object's Score; Start binds it at the next Step.
    Ref<dfDataSourceBinding> AddBinding(const char* member = "Score", Ref<VelmoEngine::Component> source = nullptr)
    {
        Ref<dfDataSourceBinding> binding = managed::As<dfDataSourceBinding>(
            MakeGameObject("Binding")->AddComponent(managed::TypeOf<dfDataSourceBinding>()));
        // Without a source, the fixture's data source is used. The explicit Ref<Component> gives
        // both branches of the conditional the same type.
        binding->DataSource->Owner = source ? source : Ref<VelmoEngine::Component>(m_Source);
        binding->DataSource->MemberName = S(member);
        binding->DataTarget->Owner = m_Label;
        binding->DataTarget->MemberName = S("Text");
        return binding;
    }

    // Records each notice as the class name of the new object, or "null" when the object was
    // dropped, so a test can compare the whole sequence at once.
    void Listen()
    {
        m_Source->DataObjectChanged.Add(dfDataSource::DataObjectChangedHandler::FromCallable(
            [this](Ref<managed::Object> value) {
                m_Changes.push_back(value ? value->GetClass()->GetName() : std::string("null"));
            }));
    }

    std::string LabelText() { return m_Label->get_Text() ? m_Label->get_Text()->ToUtf8() : std::string("null"); }

    Ref<dfDataSource> m_Source;
    Ref<dfLabel> m_Label;
    std::vector<std::string> m_Changes;
};

TEST_F(DataSourceTest, FindsTheDataTypeInTheKitThenTheGameAndItsMemberTypes)
{
    const managed::CoreClasses& core = managed::GetCoreClasses();
    struct Row
    {
        const char* typeName;
        const char* member;
        managed::Class* dataType;
        managed::Class* memberType;
    };
    // Null in the third column means the type name was not found, and then no member type is found
    // either. The lower-case "score" finds nothing on a known type, so member names are matched by
    // case.
    const std::vector<Row> rows = {
        {"ScoreCard", "Score", managed::ClassOf<ScoreCard>(), core.int32},  // a field
        {"ScoreCard", "Title", managed::ClassOf<ScoreCard>(), core.string}, // a property
        {"ScoreCard", "Bump", managed::ClassOf<ScoreCard>(), nullptr},      // a method: no member type
        {"ScoreCard", "score", managed::ClassOf<ScoreCard>(), nullptr},
        {"dfMemberRef", "IsValid", managed::ClassOf<dfMemberRef>(), core.boolean},  // the kit's own
        {"Nothing", "Score", nullptr, nullptr},
        {"", "Score", nullptr, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.typeName) + "." + row.member);
        // No object is held during this test, so a new name changes only what is looked up.
        m_Source->set_DataTypeName(S(row.typeName));
        EXPECT_EQ(m_Source->FindDataClass(), row.dataType);
        EXPECT_EQ(managed::GetClassFromType(m_Source->FindDataType().Get()), row.dataType);
        EXPECT_EQ(managed::GetClassFromType(m_Source->GetMemberType(S(row.member)).Get()), row.memberType);
    }
    // By full name: any registered class, else the class in the image named before the first dot.
    EXPECT_EQ(managed::GetClassFromType(dfDataSource::FindTypeByFullName(S("System.Int32")).Get()), core.int32);
    EXPECT_EQ(managed::GetClassFromType(dfDataSource::FindTypeByFullName(S("ScoreCard")).Get()),
              managed::ClassOf<ScoreCard>());
    // The class exists, but there is no image called "Nope", and the search does not fall back to
    // the bare class name.
    EXPECT_FALSE(dfDataSource::FindTypeByFullName(S("Nope.ScoreCard")));
    EXPECT_FALSE(dfDataSource::FindTypeByFullName(nullptr));
}

TEST_F(DataSourceTest, ReplacingTheObjectOrTypeNameTellsTheNewObject)
{
    // Of the six setter calls below, two are told: the first object, and its loss when the type
    // name changes to another. The rest change nothing or find nothing held.
    Listen();
    Ref<ScoreCard> card = managed::New<ScoreCard>(1);
    m_Source->set_DataObject(card);
    // Setting an object also sets the type name from the object's class.
    EXPECT_EQ(m_Source->get_DataTypeName()->ToUtf8(), "ScoreCard");
    m_Source->set_DataObject(card);                // the same object: nothing
    m_Source->set_DataTypeName(S("ScoreCard"));    // the same name: nothing
    m_Source->set_DataTypeName(S("Blank"));        // another name drops the object
    EXPECT_FALSE(m_Source->get_DataObject());
    m_Source->set_DataTypeName(S("ScoreCard"));    // nothing held: nothing to tell
    m_Source->set_DataObject(nullptr);
    EXPECT_EQ(m_Changes, (std::vector<std::string>{"ScoreCard", "null"}));
    EXPECT_FALSE(m_Source->GetMemberHandle(S("Score")));  // no object, no handle
}

TEST_F(DataSourceTest, AnUnknownDataTypeIsLoggedAtStart)
{
    LogCapture log;
    m_Source->set_DataTypeName(S("Nothing"));
    // The name was set before the first frame, because the lookup that logs is made when the
    // component starts.
    Step();
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kDataTypeNotFound) + "Nothing")) << log.Console();
}

TEST_F(DataSourceTest, TheBindingFollowsEachNewObject)
{
    // Set before the binding starts, so the binding can bind in its first frame and copy 3 as the
    // text "3".
    m_Source->set_DataObject(managed::New<ScoreCard>(3));
    Ref<dfDataSourceBinding> binding = AddBinding();
    Step();
    ASSERT_TRUE(binding->isBound);
    EXPECT_EQ(LabelText(), "3");

    // A new object of the same type shows in the same call.
    m_Source->set_DataObject(managed::New<ScoreCard>(8));
    // Read without a Step in between: the copy has to come from the data source's event, not from
    // the poll.
    EXPECT_EQ(LabelText(), "8");

    // Polled every frame.
    managed::Cast<ScoreCard>(m_Source->get_DataObject())->Score = 9;
    // The field was written directly, which raises no event, so the change shows only after a
    // frame.
    Step();
    EXPECT_EQ(LabelText(), "9");

    // No object: unbound but still listening, so the next object binds and copies.
    m_Source->set_DataObject(nullptr);
    EXPECT_FALSE(binding->isBound);
    EXPECT_TRUE(binding->isSubscribed);
    // Losing the object does not clear the target; the label keeps the last value copied.
    EXPECT_EQ(LabelText(), "9");
    m_Source->set_DataObject(managed::New<ScoreCard>(4));
    EXPECT_TRUE(binding->isBound);
    EXPECT_EQ(LabelText(), "4");
}

TEST_F(DataSourceTest, ABindingStartedWithoutObjectBindsAtTheFirstOne)
{
    Ref<dfDataSourceBinding> binding = AddBinding();
    Step();
    // Start found no object to bind to and left the label alone, but the binding still has to be
    // listening for the next lines to work.
    EXPECT_FALSE(binding->isBound);
    EXPECT_EQ(LabelText(), "-");
    m_Source->set_DataObject(managed::New<ScoreCard>(5));
    EXPECT_TRUE(binding->isBound);
    EXPECT_EQ(LabelText(), "5");
}

TEST_F(DataSourceTest, TwoWayCopiesTheTargetBackAndTheSourceWinsATie)
{
    Ref<ScoreCard> card = managed::New<ScoreCard>(1);
    card->title = S("a");
    m_Source->set_DataObject(card);
    Ref<dfDataSourceBinding> binding = AddBinding("Title");
    // Set before the first Step, so the binding already runs both ways when it starts.
    binding->TwoWay = true;
    Step();
    EXPECT_EQ(LabelText(), "a");
    m_Label->set_Text(S("b"));
    // Only the label changed since the last copy, so its text goes back to the card.
    Step();
    EXPECT_EQ(card->title->ToUtf8(), "b");
    card->title = S("c");
    m_Label->set_Text(S("d"));
    // Both sides changed within one frame: "c" goes to the label and the "d" typed there is lost.
    Step();
    EXPECT_EQ(LabelText(), "c");
    EXPECT_EQ(card->title->ToUtf8(), "c");

    binding->TwoWay = false;
    m_Label->set_Text(S("e"));
    // With one-way binding, the label's "e" is not carried to the card.
    Step();
    EXPECT_EQ(card->title->ToUtf8(), "c");
}

TEST_F(DataSourceTest, ATwoWayBindingThatConvertsSettles)
{
    // A number shown as text: each side keeps what it wrote, converted, so nothing copies back by itself.
    Ref<ScoreCard> card = managed::New<ScoreCard>(1);
    m_Source->set_DataObject(card);
    Ref<dfDataSourceBinding> binding = AddBinding();
    binding->TwoWay = true;
    Step();
    EXPECT_EQ(LabelText(), "1");
    // The first copy turned the number 1 into the text "1". Neither side may count that as a
    // change, or the next frame would copy again.
    EXPECT_FALSE(binding->sourceProperty->HasChanged());
    EXPECT_FALSE(binding->targetProperty->HasChanged());
    for (const char* typed : {"6", "12"})
    {
        SCOPED_TRACE(typed);
        m_Label->set_Text(S(typed));
        Step();
        EXPECT_EQ(std::to_string(card->Score), typed);
        // A second frame with nothing new: the number written back must not come round and alter
        // the text.
        Step();
        EXPECT_EQ(LabelText(), typed);
    }
}

TEST_F(DataSourceTest, MisconfiguredBindingsLogAndStayUnbound)
{
    const std::string error = "Data-source binding is misconfigured";
    m_Source->set_DataObject(managed::New<ScoreCard>(1));
    struct Row
    {
        const char* name;
        std::function<void(dfDataSourceBinding&)> spoil;
        std::string logged;  // the start of the message, "" for none
    };
    // The message names both ends as type and member, taken from the binding as spoiled. The first
    // row fails because a label is not a data source, the second because the owner is null, the
    // third because the label has no member "Nope".
    const std::vector<Row> rows = {
        {"source no data source", [&](dfDataSourceBinding& b) { b.DataSource->Owner = m_Label; },
         error + ": source dfLabel.Score target dfLabel.Text"},
        {"no source component", [&](dfDataSourceBinding& b) { b.DataSource->Owner = nullptr; },
         error + ": source [Missing ComponentType].Score target dfLabel.Text"},
        {"target member missing", [&](dfDataSourceBinding& b) { b.DataTarget->MemberName = S("Nope"); },
         error + ": source dfDataSource.Score target dfLabel.Nope"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<dfDataSourceBinding> binding = AddBinding();
        row.spoil(*binding);
        LogCapture log;
        // Called directly instead of through a Step, so the log and the flags belong to this
        // binding alone.
        binding->Bind();
        EXPECT_FALSE(binding->isBound);
        // A refused binding does not listen either, so the object set after the loop reaches none
        // of these.
        EXPECT_FALSE(binding->isSubscribed);
        EXPECT_TRUE(log.Contains(row.logged)) << log.Console();
        EXPECT_EQ(LabelText(), "-");
    }
    // A held object without the member raises from Bind.
    m_Source->set_DataObject(managed::New<Blank>());
    Ref<dfDataSourceBinding> binding = AddBinding();
    // Unlike the cases above, this is not logged: the exception leaves Bind, and the binding stays
    // unbound.
    EXPECT_EQ(RaisedClass([&] { binding->Bind(); }), "ArgumentException");
    EXPECT_FALSE(binding->isBound);
}

TEST_F(DataSourceTest, ADestroyedNeverBoundBindingLeavesTheDataSourceEvent)
{
    Ref<dfDataSourceBinding> binding = AddBinding();
    Step();
    // Listening without being bound is the state that matters here: a clean-up that looked at
    // isBound alone would leave the handler behind.
    ASSERT_TRUE(binding->isSubscribed);
    ASSERT_FALSE(binding->isBound);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(binding));
    // No frame passes first, so the handler must be gone by the time the destroying call returns.
    EXPECT_FALSE(m_Source->DataObjectChanged.HasHandlers());
    // A new object finds nobody to copy it.
    m_Source->set_DataObject(managed::New<ScoreCard>(5));
    EXPECT_EQ(LabelText(), "-");
    EXPECT_FALSE(binding->isBound);
}

TEST_F(DataSourceTest, TextForms)
{
    m_Source->set_DataObject(managed::New<ScoreCard>(1));
    // No Step is needed: the text is made from the owners and member names alone, bound or not.
    EXPECT_EQ(AddBinding()->ToString()->ToUtf8(), "Data dfDataSource.Score -> dfLabel.Text");
    // Added without AddBinding, so neither end has an owner or a member name, and each missing
    // part reads [none].
    Ref<dfDataSourceBinding> empty = managed::As<dfDataSourceBinding>(
        MakeGameObject("Empty")->AddComponent(managed::TypeOf<dfDataSourceBinding>()));
    EXPECT_EQ(empty->ToString()->ToUtf8(), "Data [none].[none] -> [none].[none]");
}

TEST_F(DataSourceTest, TheRetiredBindingOnlyReports)
{
    LogCapture log;
    Ref<dfRetiredBinding> retired = managed::As<dfRetiredBinding>(
        MakeGameObject("Retired")->AddComponent(managed::TypeOf<dfRetiredBinding>()));
    retired->dataMember->Owner = m_Label;
    retired->dataMember->MemberName = S("Text");
    // The report is made when the component starts, so it takes a frame.
    Step();
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kRetiredBindingError))) << log.Console();
    EXPECT_EQ(retired->ToString()->ToUtf8(),
              "Retired binding of dfLabel.Text: replace it with one dfDataSourceBinding now");
    // Set by hand, because nothing here binds it, to show which calls clear the flag.
    retired->isBound = true;
    retired->Bind();
    retired->set_FieldName(retired->get_FieldName());  // the same text: still bound
    EXPECT_TRUE(retired->isBound);
    // A different name clears the flag, and the label still shows "-": neither Bind nor the new
    // name copied anything.
    retired->set_FieldName(S("Score"));
    EXPECT_FALSE(retired->isBound);
    EXPECT_EQ(LabelText(), "-");
}

} // namespace datasourcetests
