/*
 * Tests TDataList, a tree of nodes that each hold an identifier, a name, a value, named attributes
 * and children with a parent link, loaded from and saved to XML. Loading moves id, itemname and
 * itemvalue into fields but keeps empty-named placeholder attributes in their place, so saving
 * writes them back in the original order. In other attribute names, underscores become blanks.
 * Lookup ignores case, and the getters convert text with a fallback of zero or false. Sort must
 * give the exact permutation of a plain selection sort, ties included. File tests cover the CR LF
 * output, broken inputs, and a failed save keeping the old file.
 */
#include "core/TDataList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Loads into the caller's document because the returned node is valid only while that document
// lives. A parse failure is reported, but the empty element is still returned.
pugi::xml_node Parse(pugi::xml_document &doc, const char *xml)
{
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    return doc.document_element();
}

QString DataFile(const char *name)
{
    // CR_TEST_DATA_DIR must expand to a string literal, since it is joined to "/core/" by
    // adjacent-literal concatenation.
    return QStringLiteral(CR_TEST_DATA_DIR "/core/") + QLatin1String(name);
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed open
    // then yields empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Children's identifiers in order, as one text ("3,1,2") for readable failures.
std::string Ids(const TDataList &list)
{
    std::string out;
    for (int i = 0; i < list.ChildCount(); ++i)
        out += (i ? "," : "") + std::to_string(list.GetChild(i)->ID());
    return out;
}

} // namespace

TEST(TDataListLoad, SpecialAttributesBecomePlaceholdersAndUnderscoresBecomeBlanks)
{
    pugi::xml_document doc;
    TDataList item;
    // The false argument loads this element alone, without children.
    item.LoadFromXMLNode(Parse(doc, R"(<t id="42" itemname="Main" itemvalue="v1" max_Players="10"/>)"),
                         false);

    EXPECT_EQ(item.ID(), 42);
    EXPECT_EQ(item.Name(), "Main");
    EXPECT_EQ(item.Value().ToString(), "v1");
    // The four attributes are three unnamed placeholders for id, itemname and itemvalue, plus "max
    // players". The underscore became a blank, so the lookup succeeds in any case, but the
    // underscore spelling is no longer found.
    ASSERT_EQ(item.AttributeCount(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(item.GetAttributeName(i).isEmpty()) << i;
    EXPECT_EQ(item.GetAttributeName(3), "max players");
    EXPECT_EQ(item.GetString("MAX Players"), "10");
    EXPECT_EQ(item.GetInteger("max players"), 10);
    EXPECT_FALSE(item.HasAttribute("max_players"));
    // Placeholders are never found by name.
    EXPECT_TRUE(item.GetString("id").isEmpty());

    pugi::xml_document out;
    // Saving turns the placeholders back into their special attributes and blanks back into
    // underscores, in the order they were read.
    item.SaveToXMLNode(out.append_child("t"), false);
    std::string names;
    for (pugi::xml_attribute a = out.document_element().first_attribute(); a; a = a.next_attribute())
        names += std::string(a.name()) + "=" + a.value() + ";";
    EXPECT_EQ(names, "id=42;itemname=Main;itemvalue=v1;max_players=10;");
}

TEST(TDataListLoad, NameAndValueFallBackToOtherAttributes)
{
    pugi::xml_document doc;
    TDataList item;
    // "name" sets Name and also stays an ordinary attribute; loginname does not replace it. Value
    // takes "points".
    item.LoadFromXMLNode(Parse(doc, R"(<u name="Bob" loginname="bob7" points="12"/>)"), false);
    EXPECT_EQ(item.Name(), "Bob");
    EXPECT_EQ(item.Value().ToString(), "12"); // "points" comes last and wins
    EXPECT_EQ(item.GetString("name"), "Bob"); // kept as an ordinary attribute as well
    EXPECT_EQ(item.GetString("loginname"), "bob7");

    // Without any of them the name and value stay as they were.
    pugi::xml_document doc2;
    // A reload replaces the attribute list, leaving one entry. Name and Value are kept because
    // none of their source attributes is present.
    item.LoadFromXMLNode(Parse(doc2, R"(<u other="1"/>)"), false);
    EXPECT_EQ(item.Name(), "Bob");
    EXPECT_EQ(item.Value().ToString(), "12");
    EXPECT_EQ(item.AttributeCount(), 1);
}

TEST(TDataListLoad, IdentifierIsKeptOnceKnown)
{
    pugi::xml_document doc;
    TDataList item(5);
    // An identifier given to the constructor survives a load that carries a different id.
    item.LoadFromXMLNode(Parse(doc, R"(<t id="9"/>)"), false);
    EXPECT_EQ(item.ID(), 5);
}

TEST(TDataListLoad, FieldNamesAreMatchedExactly)
{
    pugi::xml_document doc;
    TDataList item;
    // The special names match only in lower case, so ID and ItemName stay ordinary attributes,
    // which the case-blind getters still find.
    item.LoadFromXMLNode(Parse(doc, R"(<t ID="9" ItemName="x"/>)"), false);
    EXPECT_EQ(item.ID(), 0);
    EXPECT_TRUE(item.Name().isEmpty());
    EXPECT_EQ(item.GetInteger("id"), 9);
    EXPECT_EQ(item.GetString("itemname"), "x");
}

TEST(TDataListLoad, ChildrenWithoutIdAreNumberedByPosition)
{
    TDataList list;
    // From the expectations: children with an id keep it, and the second child, which has none, is
    // numbered 1 by its position. Each child's Parent is the list that loaded it.
    ASSERT_TRUE(list.LoadFromFile(DataFile("lobby.xml")));
    EXPECT_EQ(list.ID(), 7);
    EXPECT_EQ(list.GetString("max players"), "10");
    ASSERT_EQ(list.ChildCount(), 3);
    EXPECT_EQ(Ids(list), "11,1,13");
    EXPECT_EQ(list.GetChild(1)->Name(), "no id");
    EXPECT_EQ(list.GetChild(1)->Parent(), &list);
    ASSERT_EQ(list.GetChild(2)->ChildCount(), 1);
    EXPECT_EQ(list.GetChild(2)->GetChild(0)->ID(), 130);

    pugi::xml_document doc;
    TDataList first;
    // With no ids at all, the children are numbered 0, 1, 2 by position.
    first.LoadFromXMLNode(Parse(doc, "<l><item/><item/><item/></l>"), true);
    EXPECT_EQ(Ids(first), "0,1,2");
}

TEST(TDataListLoad, ReloadKeepsChildrenOnlyWhenTheElementHasNone)
{
    pugi::xml_document a, b, c;
    TDataList list;
    list.LoadFromXMLNode(Parse(a, R"(<l><item id="1"/><item id="2"/></l>)"), true);
    // An element without children leaves the existing children in place; one with children
    // replaces all of them.
    list.LoadFromXMLNode(Parse(b, R"(<l count="0"/>)"), true);
    EXPECT_EQ(Ids(list), "1,2");
    list.LoadFromXMLNode(Parse(c, R"(<l><item id="9"/></l>)"), true);
    EXPECT_EQ(Ids(list), "9");
    // Without recursion the children are never touched.
    list.LoadFromXMLNode(Parse(a, R"(<l><item id="1"/><item id="2"/></l>)"), false);
    EXPECT_EQ(Ids(list), "9");
}

TEST(TDataListLoad, NonNumericIdIsReportedToTheCaller)
{
    pugi::xml_document doc;
    TDataList list;
    // Both a non-numeric child id and an empty root id throw ConversionError. The document is
    // reused, since each load_string replaces its contents.
    EXPECT_THROW(list.LoadFromXMLNode(Parse(doc, R"(<l><item id="x12"/></l>)"), true), cr::ConversionError);
    TDataList root;
    EXPECT_THROW(root.LoadFromXMLNode(Parse(doc, R"(<l id=""/>)"), false), cr::ConversionError);
}

TEST(TDataListLoad, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    std::string xml;
    // Builds MaxDepth + 2 nested elements, one level more than a load accepts. The substr call
    // drops one "<i>" (3 characters) and one "</i>" (4), leaving MaxDepth + 1 levels, which must
    // load.
    for (int i = 0; i <= TDataList::MaxDepth + 1; ++i)
        xml += "<i>";
    for (int i = 0; i <= TDataList::MaxDepth + 1; ++i)
        xml += "</i>";
    pugi::xml_document doc;
    TDataList list;
    EXPECT_THROW(list.LoadFromXMLNode(Parse(doc, xml.c_str()), true), cr::ConversionError);
    // One level less loads.
    pugi::xml_document ok;
    TDataList fits;
    EXPECT_NO_THROW(fits.LoadFromXMLNode(Parse(ok, xml.substr(3, xml.size() - 7).c_str()), true));
}

TEST(TDataListAttributes, GettersConvertOrFallBack)
{
    struct Row {
        const char *label;
        const char *text;
        QString asString;
        int asInteger;
        bool asBoolean;
        qint64 currencyRaw;
    };
    // Traces: GetInteger reads "12.5" as 12 but "3000000000" as 0 because it exceeds 32 bits,
    // while GetCurrency reads it in full as raw 30000000000000. GetBoolean is true only for "1" or
    // "true" in any case.
    const Row rows[] = {
        {"letters", "abc", "abc", 0, false, 0},
        {"integer", "42", "42", 42, false, 420000},
        {"negative", "-7", "-7", -7, false, -70000},
        {"one", "1", "1", 1, true, 10000},
        {"true lower", "true", "true", 0, true, 0},
        {"true mixed", "TrUe", "TrUe", 0, true, 0},
        {"yes is not true", "yes", "yes", 0, false, 0},
        {"decimal", "12.5", "12.5", 12, false, 125000},
        {"too big for 32 bits", "3000000000", "3000000000", 0, false, 30000000000000},
        {"empty", "", "", 0, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        TDataList item;
        item.SetString("Key", QString::fromUtf8(row.text));
        EXPECT_EQ(item.GetString("KEY"), row.asString);
        EXPECT_EQ(item.GetInteger("key"), row.asInteger);
        EXPECT_EQ(item.GetBoolean("key"), row.asBoolean);
        EXPECT_EQ(item.GetCurrency("key").Raw(), row.currencyRaw);
    }
    TDataList empty;
    EXPECT_TRUE(empty.GetString("missing").isEmpty());
    EXPECT_EQ(empty.GetInteger("missing"), 0);
    EXPECT_FALSE(empty.GetBoolean("missing"));
    EXPECT_EQ(empty.GetCurrency("missing").Raw(), 0);
}

TEST(TDataListAttributes, SettersRoundTrip)
{
    TDataList item;
    // Booleans are stored as "1" and "0". "Flag" and "flag" address one attribute, which is why
    // the count ends at 4.
    item.SetBoolean("Flag", true);
    EXPECT_EQ(item.GetString("flag"), "1");
    item.SetBoolean("flag", false);
    EXPECT_EQ(item.GetString("flag"), "0");
    // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int before it is negated.
    item.SetInteger("n", -2147483647 - 1);
    EXPECT_EQ(item.GetInteger("n"), -2147483647 - 1);
    EXPECT_EQ(item.GetString("n"), "-2147483648");
    const TCurrency amount = TCurrency::FromRaw(-1234567891234LL);
    item.SetCurrency("amount", amount);
    EXPECT_EQ(item.GetCurrency("amount"), amount);
    // Currency text shows the four kept decimals: raw -1234567891234 prints as -123456789.1234.
    EXPECT_EQ(item.GetString("amount"), "-123456789.1234");
    item.SetDateTime("when", cr::EncodeDateTime(2007, 3, 5, 14, 30, 15));
    // Dates are stored as month/day/year with a 24-hour time.
    EXPECT_EQ(item.GetString("when"), "03/05/2007 14:30:15");
    EXPECT_EQ(item.AttributeCount(), 4);
}

TEST(TDataListAttributes, NamesAreUniqueWithoutRegardToCase)
{
    TDataList item;
    // Adding a name that differs only in case returns the existing index, and the name is stored
    // in lower case.
    EXPECT_EQ(item.AddAttribute("ChatMode"), 0);
    EXPECT_EQ(item.AddAttribute("CHATMODE"), 0);
    EXPECT_EQ(item.AttributeCount(), 1);
    EXPECT_EQ(item.GetAttributeName(0), "chatmode");
    EXPECT_TRUE(item.GetAttributeValue(0).IsEmpty());

    // SetAttributeCount resets the list, so the former "chatmode" entry is no longer named or
    // found, and FindAttribute sets the index to -1.
    item.SetAttributeCount(2);
    EXPECT_TRUE(item.GetAttributeName(0).isEmpty());
    int index = 0;
    EXPECT_FALSE(item.FindAttribute("chatmode", index));
    EXPECT_EQ(index, -1);
    item.SetAttributeName(1, "Mixed");
    // A Null value that is set reads back as the String kind.
    item.SetAttributeValue(1, cr::Variant::Null());
    EXPECT_TRUE(item.FindAttribute("MIXED", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(item.GetAttributeValue(1).GetKind(), cr::Variant::Kind::String);
    // Out-of-range indexes are ignored rather than corrupting the arrays.
    item.SetAttributeName(5, "x");
    item.SetAttributeValue(-1, 3);
    EXPECT_EQ(item.AttributeCount(), 2);
}

TEST(TDataListChildren, CreateFindDelete)
{
    TDataList list;
    // SetChildCount makes empty slots, so GetChild returns null until CreateChildAt fills one.
    // Creating at index 3, one past the count, returns null rather than growing the list.
    // Duplicate ids are accepted.
    list.SetChildCount(3);
    EXPECT_EQ(list.GetChild(0), nullptr);
    list.CreateChildAt(10, 0);
    list.CreateChildAt(20, 1);
    list.CreateChildAt(10, 2);
    EXPECT_EQ(list.CreateChildAt(1, 3), nullptr);

    int index = -1;
    // FindChildIndex returns the first match and sets the index to -1 on a miss.
    EXPECT_TRUE(list.FindChildIndex(10, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list.FindChildIndex(99, index));
    EXPECT_EQ(index, -1);
    TDataList *child = nullptr;
    EXPECT_TRUE(list.FindChild(20, child));
    EXPECT_EQ(child, list.GetChild(1));
    // GetOrAddChild returns an existing child or appends a new one at the end, with its Parent
    // set.
    EXPECT_EQ(list.GetOrAddChild(20), child);
    TDataList *added = list.GetOrAddChild(30);
    EXPECT_EQ(list.GetChild(3), added);
    EXPECT_EQ(added->Parent(), &list);

    // Only the first child with id 10 is removed. An unknown id or index 7 changes nothing.
    list.DeleteChildByID(10); // the first of the two
    EXPECT_EQ(Ids(list), "20,10,30");
    list.DeleteChildByID(99);
    list.DeleteChild(7);
    EXPECT_EQ(Ids(list), "20,10,30");

    TDataList single;
    single.GetOrAddChild(1);
    single.DeleteChild(0);
    EXPECT_EQ(single.ChildCount(), 0);

    // Clear also resets Value, which then reads as "0".
    list.Clear();
    EXPECT_EQ(list.ChildCount(), 0);
    EXPECT_EQ(list.Value().ToString(), "0");
}

namespace {

struct SortCase {
    const char *name;
    QStringList keys; // one child per key, identifiers 1, 2, 3, ...
    QString key;
    bool ascending;
    bool numeric;
    bool isDate;
    std::string expected;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class TDataListSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(TDataListSort, OrdersChildren)
{
    const SortCase &c = GetParam();
    TDataList list;
    // The name is also set from the key, so the "itemname" row sorts by Name.
    for (int i = 0; i < c.keys.size(); ++i) {
        TDataList *child = list.GetOrAddChild(i + 1);
        if (!c.keys[i].isNull())
            child->SetString("k", c.keys[i]);
        child->SetName(c.keys[i]);
    }
    // Per the rows: text order is case-sensitive by code unit, so "B" comes before "a" and "10"
    // before "9". Numeric order reads "$20" and "3,25" as money. With dates, "garbage" sorts first
    // and 2006-12-31 comes before both March dates.
    list.Sort(c.key, c.ascending, c.numeric, c.isDate);
    EXPECT_EQ(Ids(list), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TDataListSort,
    ::testing::Values(
        SortCase{"MissingKeyKeepsOrder", {"b", "a", "c"}, "nosuchkey", true, false, false, "1,2,3"},
        SortCase{"TextUpperBeforeLower", {"b", "B", "a", "A"}, "k", true, false, false, "4,2,3,1"},
        SortCase{"TextTenBeforeNine", {"9", "10"}, "k", true, false, false, "2,1"},
        SortCase{"NumericNineBeforeTen", {"10", "9"}, "k", true, true, false, "2,1"},
        SortCase{"NumericDescending", {"1.5", "$20", "3,25"}, "k", false, true, false, "2,3,1"},
        // A tie keeps the earlier child as the best, yet the swaps of a selection sort
        // still move an equal key behind its twin: x1 ends after x3.
        SortCase{"SelectionSwapsAmongTies", {"x", "a", "x", "a"}, "k", true, false, false, "2,4,3,1"},
        SortCase{
            "SelectionSwapsAmongTiesDescending", {"a", "x", "a", "x"}, "k", false, false, false, "2,4,3,1"},
        SortCase{"TieKeepsEarlierChild", {"b", "a", "a"}, "k", true, false, false, "2,3,1"},
        SortCase{"ByNameKey", {"c", "a", "b"}, "itemname", true, false, false, "2,3,1"},
        SortCase{"ByIdentifierDescending", {"a", "b", "c"}, "200", false, false, false, "3,2,1"},
        SortCase{"Dates",
                 {"03/05/2007", "2006-12-31 10:00:00", "garbage", "03/04/2007 23:59"},
                 "k",
                 true,
                 false,
                 true,
                 "3,2,4,1"},
        SortCase{"SingleChild", {"a"}, "k", true, false, false, "1"}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return info.param.name; });

// The selection sort the lobby's order is defined by, written out plainly over keys:
// the tree-based sort must give exactly its permutation, ties included.
std::vector<int> SelectionOrder(std::vector<QString> keys, bool ascending)
{
    // Identifiers start at 1, matching the children each test creates.
    std::vector<int> ids(keys.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<int>(i) + 1;
    // Trace for x,a,x,a ascending: the first pass picks a at index 1 and swaps, giving ids
    // 2,1,3,4. The second pass picks the a at index 3 and swaps, giving 2,4,3,1. The strict
    // comparison means a tie never replaces best.
    for (size_t a = 0; a < keys.size(); ++a) {
        size_t best = a;
        for (size_t b = a + 1; b < keys.size(); ++b) {
            // A case-sensitive QString::compare orders by UTF-16 code units, so surrogate pairs
            // and characters beyond ASCII check that Sort compares the same way.
            const int c = QString::compare(keys[b], keys[best], Qt::CaseSensitive);
            if (ascending ? c < 0 : c > 0)
                best = b;
        }
        // Keys and ids swap together to stay aligned. Moving best forward can carry another
        // element past its equal twin, which is why ties do not keep their first order.
        std::swap(keys[a], keys[best]);
        std::swap(ids[a], ids[best]);
    }
    return ids;
}

// The keys a random list draws from.
enum class KeyKind {
    Numbers,      // "0", "1", ... (short, many ties)
    SharedPrefix, // "Table 10", "Table 11", ...: equal first units, the rest decides
    MixedTexts,   // empty, one to six units, beyond ASCII and beyond the 16-bit plane
};

QString RandomKey(std::mt19937 &random, KeyKind kind, int distinct)
{
    const int pick = static_cast<int>(random() % distinct);
    switch (kind) {
    case KeyKind::Numbers:
        return QString::number(pick);
    case KeyKind::SharedPrefix:
        // The prefix digit is pick % 3, so pick 14 gives "Table 214" and many keys share their
        // first units.
        return QStringLiteral("Table ") + QString::number(pick % 3) + QString::number(pick);
    case KeyKind::MixedTexts:
        break;
    }
    // The units include an empty string, a NUL character and a surrogate pair. The length, pick %
    // 7, is 0 to 6 draws, and empty draws can shorten a key further.
    static const QString units[] = {QString(),
                                    QStringLiteral("a"),
                                    QStringLiteral("B"),
                                    QStringLiteral("\u00e9"),
                                    QStringLiteral("\ue000"),
                                    QString::fromUcs4(U"\U0001F600"),
                                    QString(QChar(0)),
                                    QStringLiteral("z")};
    QString key;
    const int length = pick % 7;
    for (int k = 0; k < length; ++k)
        key += units[random() % std::size(units)];
    return key;
}

struct RandomSortCase {
    const char *name;
    int size;
    int distinctKeys;
    bool ascending;
    KeyKind kind = KeyKind::Numbers;
};

class TDataListSortMatchesSelectionSort : public ::testing::TestWithParam<RandomSortCase> {};

TEST_P(TDataListSortMatchesSelectionSort, OnRandomListsWithTies)
{
    const RandomSortCase &c = GetParam();
    // The seed depends on the row's size and distinct keys, so each row draws its own lists, and
    // they repeat from run to run.
    std::mt19937 random(20261217u + static_cast<unsigned>(c.size * 7 + c.distinctKeys));
    for (int round = 0; round < 20; ++round) {
        std::vector<QString> keys(c.size);
        TDataList list;
        for (int i = 0; i < c.size; ++i) {
            keys[i] = RandomKey(random, c.kind, c.distinctKeys);
            list.GetOrAddChild(i + 1)->SetString("k", keys[i]);
        }
        // Numeric and date are off, so plain text comparison is what SelectionOrder must
        // reproduce.
        list.Sort("k", c.ascending, false, false);
        std::vector<int> got;
        for (int i = 0; i < list.ChildCount(); ++i)
            got.push_back(list.GetChild(i)->ID());
        ASSERT_EQ(got, SelectionOrder(keys, c.ascending)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TDataListSortMatchesSelectionSort,
    ::testing::Values(RandomSortCase{"TwoKeysAscending", 50, 2, true},
                      RandomSortCase{"TwoKeysDescending", 50, 2, false},
                      RandomSortCase{"FewKeysOddSize", 37, 4, true},
                      RandomSortCase{"ManyRowsManyTies", 600, 9, false},
                      RandomSortCase{"MostlyDistinct", 200, 500, true},
                      RandomSortCase{"SharedPrefixAscending", 300, 40, true, KeyKind::SharedPrefix},
                      RandomSortCase{"SharedPrefixDescending", 300, 40, false, KeyKind::SharedPrefix},
                      RandomSortCase{"MixedTextsAscending", 300, 1000, true, KeyKind::MixedTexts},
                      RandomSortCase{"MixedTextsDescending", 300, 1000, false, KeyKind::MixedTexts}),
    [](const ::testing::TestParamInfo<RandomSortCase> &info) { return info.param.name; });

} // namespace

TEST(TDataListSortRange, SortsOnlyTheRangeAndIgnoresEmptyRanges)
{
    TDataList list;
    const char *keys[] = {"d", "c", "b", "a"};
    for (int i = 0; i < 4; ++i)
        list.GetOrAddChild(i + 1)->SetString("k", keys[i]);
    // The last two arguments are the first and last index, both inclusive. A single index, as in
    // (2, 2), or a reversed pair, as in (3, 1), changes nothing. (1, 2) sorts "c","b" into
    // "b","c", giving 1,3,2,4.
    list.SortRange("k", true, false, 2, 2);
    list.SortRange("k", true, false, 3, 1);
    EXPECT_EQ(Ids(list), "1,2,3,4");
    list.SortRange("k", true, false, 1, 2);
    EXPECT_EQ(Ids(list), "1,3,2,4");
    // A range past the end is clipped to the children that exist.
    list.SortRange("k", true, false, 2, 40);
    // The range 2 to 40 is clipped to indices 2 and 3, whose keys "c","a" become "a","c".
    EXPECT_EQ(Ids(list), "1,3,4,2");
}

TEST(TDataListFiles, SaveAndLoadGiveTheSameTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tree.xml");
    TDataList tree(1);
    // The name and text include characters XML must escape, plus a tab and a newline, all of which
    // must survive the round trip.
    tree.SetName("root & <co>");
    tree.SetString("Multi Word", "quote \" apostrophe ' tab\there\nnew line");
    tree.SetCurrency("balance", TCurrency::FromRaw(123456789));
    tree.SetInteger("count", -3);
    TDataList *child = tree.GetOrAddChild(5);
    child->SetName("Ünïcødé");
    child->GetOrAddChild(6)->SetBoolean("on", true);
    ASSERT_TRUE(tree.SaveToFile(path, "Statistics"));

    const QByteArray bytes = ReadAll(path);
    // The root element takes the name passed to SaveToFile, no XML declaration is written, and
    // every LF is preceded by a CR.
    EXPECT_TRUE(bytes.startsWith("<Statistics id=\"1\"")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("<?xml"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n")) << "every line ends in CR LF";
    EXPECT_GE(bytes.count("\r\n"), 4) << "one element a line";

    TDataList back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.ID(), 1);
    EXPECT_EQ(back.Name(), tree.Name());
    EXPECT_EQ(back.GetString("multi word"), tree.GetString("multi word"));
    EXPECT_EQ(back.GetCurrency("balance"), tree.GetCurrency("balance"));
    EXPECT_EQ(back.GetInteger("count"), -3);
    ASSERT_EQ(back.ChildCount(), 1);
    EXPECT_EQ(back.GetChild(0)->Name(), "Ünïcødé");
    EXPECT_TRUE(back.GetChild(0)->GetChild(0)->GetBoolean("on"));
}

TEST(TDataListFiles, BrokenOrMissingFilesLeaveTheTreeUsable)
{
    TDataList tree;
    tree.SetString("keep", "yes");
    // A missing or broken file returns false and leaves existing attributes and children as they
    // were.
    EXPECT_FALSE(tree.LoadFromFile(DataFile("does-not-exist.xml")));
    EXPECT_FALSE(tree.LoadFromFile(DataFile("truncated.xml")));
    EXPECT_EQ(tree.GetString("keep"), "yes");
    EXPECT_EQ(tree.ChildCount(), 0);

    // The root is read before the broken child identifier stops the load.
    EXPECT_FALSE(tree.LoadFromFile(DataFile("badid.xml")));
    EXPECT_EQ(tree.ID(), 1);
    EXPECT_EQ(tree.Name(), "bad");
}

TEST(TDataListFiles, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hands.xml");
    TDataList tree;
    tree.SetString("v", "old");
    ASSERT_TRUE(tree.SaveToFile(path, "Hands"));
    const QByteArray before = ReadAll(path);

    tree.SetString("v", "new");
    // An element name with blanks is invalid, and a path under an existing file cannot be created.
    // Both saves fail, and the old file stays byte for byte as it was.
    EXPECT_FALSE(tree.SaveToFile(path, "not a name"));
    EXPECT_FALSE(tree.SaveToFile(dir.filePath("hands.xml/inside.xml"), "Hands"));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"hands.xml"})
        << "no temporary file left behind";
}
