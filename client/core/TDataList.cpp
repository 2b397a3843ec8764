#include "core/TDataList.h"

#include "core/TConversions.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

QString FromXml(const pugi::char_t *text)
{
    return QString::fromUtf8(text);
}

void SetXmlAttribute(pugi::xml_node &node, const QByteArray &name, const QString &value)
{
    pugi::xml_attribute attr = node.attribute(name.constData());
    if (!attr)
        attr = node.append_attribute(name.constData());
    attr.set_value(value.toUtf8().constData());
}

// True for names an XML writer may use as they stand; others would make the
// whole file unreadable, so such attributes are left out when saving.
bool IsXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
        const bool other = c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!(letter || (i > 0 && other)))
            return false;
    }
    return true;
}

// An XML attribute name as the tree keeps it: lower case, "_" read as a blank.
// ASCII names (all the server sends) are mapped byte by byte before the one conversion.
QString AttributeNameOf(const char *raw)
{
    char buffer[64];
    size_t n = 0;
    for (; raw[n] != '\0'; ++n) {
        const auto c = static_cast<unsigned char>(raw[n]);
        if (c >= 0x80 || n == sizeof buffer)
            return QString::fromUtf8(raw).toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
        buffer[n] = c == '_' ? ' ' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return QString::fromLatin1(buffer, static_cast<qsizetype>(n));
}

int IdentifierOf(const pugi::xml_attribute &attr)
{
    std::int32_t id = 0;
    if (!cr::Variant(FromXml(attr.value())).ToInteger(id))
        throw cr::ConversionError("'" + std::string(attr.value()) + "' is not a valid integer value");
    return id;
}

// Frees the children in the order they lie in memory, not in list order. A sorted list is
// a permutation of the order its rows were allocated in; freed in that order, the heap is
// left in scattered pieces and the next reply's rows (a lobby list is replaced on every
// refresh) are allocated all over it, which makes a long list several times slower to
// load than a short one. Freed by address, neighbours merge back into whole blocks.
void ReleaseChildren(std::vector<std::unique_ptr<TDataList>> &Children)
{
    if (Children.size() > 1)
        std::sort(Children.begin(), Children.end(), [](const auto &a, const auto &b) {
            return std::less<const TDataList *>()(a.get(), b.get());
        });
    Children.clear();
}

struct StringWriter final : pugi::xml_writer {
    std::string Text;
    void write(const void *data, size_t size) override { Text.append(static_cast<const char *>(data), size); }
};

} // namespace

TDataList::TDataList(int ID, TDataList *Parent) : FID(ID), FParent(Parent)
{
    Clear();
}

TDataList::~TDataList()
{
    ReleaseChildren(FChildren);
}

void TDataList::Clear()
{
    FName.clear();
    FValue = cr::Variant(0);
    FAttributeNames.clear();
    FAttributeValues.clear();
    ReleaseChildren(FChildren);
}

void TDataList::SetAttributeCount(int Count)
{
    const auto n = static_cast<size_t>(std::max(Count, 0));
    FAttributeNames.assign(n, QString());
    FAttributeValues.assign(n, cr::Variant(0));
}

QString TDataList::GetAttributeName(int Index) const
{
    return Index >= 0 && Index < AttributeCount() ? FAttributeNames[Index] : QString();
}

void TDataList::SetAttributeName(int Index, const QString &Name)
{
    if (Index >= 0 && Index < AttributeCount())
        FAttributeNames[Index] = Name.toLower();
}

cr::Variant TDataList::GetAttributeValue(int Index) const
{
    return Index >= 0 && Index < AttributeCount() ? FAttributeValues[Index] : cr::Variant();
}

void TDataList::SetAttributeValue(int Index, const cr::Variant &Value)
{
    if (Index >= 0 && Index < AttributeCount())
        FAttributeValues[Index] = Value.IsNull() ? cr::Variant(QString()) : Value;
}

bool TDataList::FindAttribute(const QString &Name, int &Index) const
{
    // Names are nearly always given in lower case already: then no lowered copy is made.
    const auto lowered = [](const QString &Text) {
        return std::all_of(Text.begin(), Text.end(), [](QChar c) {
            return c.unicode() < 0x80 && !(c.unicode() >= 'A' && c.unicode() <= 'Z');
        });
    };
    const auto find = [this](const QString &Lowered) {
        return std::find(FAttributeNames.begin(), FAttributeNames.end(), Lowered);
    };
    const auto it = lowered(Name) ? find(Name) : find(Name.toLower());
    Index = it == FAttributeNames.end() ? -1 : static_cast<int>(it - FAttributeNames.begin());
    return Index >= 0;
}

bool TDataList::HasAttribute(const QString &Name) const
{
    int index = -1;
    return FindAttribute(Name, index);
}

int TDataList::AddAttribute(const QString &Name)
{
    int index = -1;
    if (FindAttribute(Name, index))
        return index;
    FAttributeNames.push_back(Name.toLower());
    FAttributeValues.emplace_back();
    return AttributeCount() - 1;
}

void TDataList::SetString(const QString &Name, const QString &Text)
{
    FAttributeValues[AddAttribute(Name)] = cr::Variant(Text);
}

void TDataList::SetInteger(const QString &Name, int Value)
{
    FAttributeValues[AddAttribute(Name)] = cr::Variant(Value);
}

void TDataList::SetBoolean(const QString &Name, bool Value)
{
    FAttributeValues[AddAttribute(Name)] = cr::Variant(Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TDataList::SetCurrency(const QString &Name, TCurrency Value)
{
    FAttributeValues[AddAttribute(Name)] = cr::Variant(Value);
}

void TDataList::SetDateTime(const QString &Name, TDateTime Value)
{
    FAttributeValues[AddAttribute(Name)] = cr::Variant::FromDateTime(Value);
}

QString TDataList::GetString(const QString &Name) const
{
    int index = -1;
    return FindAttribute(Name, index) ? FAttributeValues[index].ToString() : QString();
}

int TDataList::GetInteger(const QString &Name) const
{
    int index = -1;
    std::int32_t value = 0;
    if (!FindAttribute(Name, index) || !FAttributeValues[index].ToInteger(value))
        return 0;
    return value;
}

bool TDataList::GetBoolean(const QString &Name) const
{
    int index = -1;
    if (!FindAttribute(Name, index))
        return false;
    const QString text = FAttributeValues[index].ToString().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true");
}

TCurrency TDataList::GetCurrency(const QString &Name) const
{
    int index = -1;
    TCurrency value;
    if (!FindAttribute(Name, index) || !FAttributeValues[index].ToCurrency(value))
        return TCurrency();
    return value;
}

void TDataList::SetChildCount(int Count)
{
    ReleaseChildren(FChildren);
    FChildren.resize(static_cast<size_t>(std::max(Count, 0)));
}

TDataList *TDataList::GetChild(int Index) const
{
    return Index >= 0 && Index < ChildCount() ? FChildren[Index].get() : nullptr;
}

TDataList *TDataList::CreateChildAt(int ID, int Index)
{
    if (Index < 0 || Index >= ChildCount())
        return nullptr;
    FChildren[Index] = std::make_unique<TDataList>(ID, this);
    return FChildren[Index].get();
}

bool TDataList::FindChildIndex(int ID, int &Index) const
{
    const auto it = std::find_if(FChildren.begin(), FChildren.end(),
                                 [ID](const auto &child) { return child && child->FID == ID; });
    Index = it == FChildren.end() ? -1 : static_cast<int>(it - FChildren.begin());
    return Index >= 0;
}

bool TDataList::FindChild(int ID, TDataList *&Child) const
{
    int index = -1;
    Child = FindChildIndex(ID, index) ? FChildren[index].get() : nullptr;
    return Child != nullptr;
}

TDataList *TDataList::FindChild(int ID) const
{
    TDataList *child = nullptr;
    FindChild(ID, child);
    return child;
}

TDataList *TDataList::GetOrAddChild(int ID)
{
    if (TDataList *child = FindChild(ID))
        return child;
    FChildren.push_back(std::make_unique<TDataList>(ID, this));
    return FChildren.back().get();
}

void TDataList::DeleteChild(int Index)
{
    if (Index >= 0 && Index < ChildCount())
        FChildren.erase(FChildren.begin() + Index);
}

void TDataList::DeleteChildByID(int ID)
{
    int index = -1;
    if (FindChildIndex(ID, index))
        DeleteChild(index);
}

void TDataList::Sort(const QString &Key, bool Ascending, bool Numeric, bool IsDate)
{
    SortRange(Key, Ascending, Numeric, 0, ChildCount() - 1, IsDate);
}

// Key is given in lower case (SortRange lowers it once for the whole list).
QString TDataList::SortKey(const QString &Key, bool NumericKey) const
{
    if (NumericKey)
        return QString::number(FID);
    if (Key == QLatin1String("itemname") || Key == QLatin1String("name"))
        return FName;
    if (Key == QLatin1String("itemvalue"))
        return FValue.ToString();
    return GetString(Key);
}

void TDataList::SortRange(const QString &Key, bool Ascending, bool Numeric, int First, int Last, bool IsDate)
{
    First = std::max(First, 0);
    Last = std::min(Last, ChildCount() - 1);
    if (ChildCount() < 2 || First >= Last)
        return;

    const bool idKey = Key == QLatin1String("200");
    const bool numeric = Numeric || idKey;
    const int n = Last - First + 1;
    // Keys are computed once; comparisons then use the parsed form the flags ask for.
    // Texts are compared by their first four UTF-16 units, packed into one number and
    // kept side by side, before the texts themselves: most comparisons of a long list then
    // touch neither the rows nor the texts' storage.
    const QString key = Key.toLower();
    const bool byNumber = IsDate || numeric;
    std::vector<QString> texts(n);
    std::vector<double> numbers(n, 0.0);
    std::vector<quint64> heads(byNumber ? 0 : n);
    std::vector<qsizetype> lengths(byNumber ? 0 : n);
    for (int i = 0; i < n; ++i) {
        const TDataList *child = FChildren[First + i].get();
        texts[i] = child ? child->SortKey(key, idKey) : QString();
        if (IsDate) {
            TDateTime date = 0;
            numbers[i] = cr::ParseDateTime(texts[i], date) ? date : 0.0;
        } else if (numeric) {
            numbers[i] = static_cast<double>(TConversions::Str2Cur(texts[i]).Raw());
        } else {
            quint64 head = 0;
            for (qsizetype k = 0; k < 4; ++k)
                head = head << 16 | (k < texts[i].size() ? texts[i][k].unicode() : 0u);
            heads[i] = head;
            lengths[i] = texts[i].size();
        }
    }
    const auto before = [&](int x, int y) {
        if (byNumber)
            return Ascending ? numbers[x] < numbers[y] : numbers[x] > numbers[y];
        // Unequal heads decide as the texts would: the first differing unit, or the
        // shorter text (padded with zeros) first.
        if (heads[x] != heads[y])
            return Ascending ? heads[x] < heads[y] : heads[x] > heads[y];
        // Equal heads of texts of at most four units: the shorter is a prefix of the
        // longer (which goes on with zeros), or they are equal. Lists full of ties (the
        // currency, the limit prefix) are sorted without reading a text.
        const int c = lengths[x] <= 4 && lengths[y] <= 4
                          ? (lengths[x] < lengths[y]   ? -1
                             : lengths[x] > lengths[y] ? 1
                                                       : 0)
                          : QString::compare(texts[x], texts[y], Qt::CaseSensitive);
        return Ascending ? c < 0 : c > 0;
    };
    // Same order as a selection sort that keeps the earlier child on ties and swaps the
    // smallest remaining child into place, done in n log n: a tournament tree over the
    // positions yields the first position holding the best remaining key.
    std::vector<int> element(n); // position -> index into texts/numbers
    for (int i = 0; i < n; ++i)
        element[i] = i;
    int leaves = 1;
    while (leaves < n)
        leaves *= 2;
    constexpr int none = -1;
    std::vector<int> tree(2 * leaves, none); // node -> winning position below it
    const auto winner = [&](int x, int y) {
        if (x == none)
            return y;
        if (y == none)
            return x;
        // x is the earlier position: y wins only when strictly better.
        return before(element[y], element[x]) ? y : x;
    };
    const auto update = [&](int position, bool alive) {
        int node = leaves + position;
        tree[node] = alive ? position : none;
        for (node /= 2; node >= 1; node /= 2)
            tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
    };
    for (int i = 0; i < n; ++i)
        tree[leaves + i] = i;
    for (int node = leaves - 1; node >= 1; --node)
        tree[node] = winner(tree[2 * node], tree[2 * node + 1]);

    std::vector<std::unique_ptr<TDataList>> sorted(n);
    for (int a = 0; a < n; ++a) {
        const int best = tree[1];
        if (best != a) {
            std::swap(element[a], element[best]);
            update(best, true);
        }
        update(a, false);
        sorted[a] = std::move(FChildren[First + element[a]]);
    }
    for (int i = 0; i < n; ++i)
        FChildren[First + i] = std::move(sorted[i]);
}

// Texts met while loading one reply. Lobby lists repeat the same attribute names and
// many short values on every row; sharing one QString for each saves most of the
// allocations of a load.
struct TDataList::LoadContext {
    static constexpr size_t MaxShortValue = 16;
    static constexpr size_t MaxEntries = 4096;

    QString Name(const char *raw)
    {
        auto it = FNames.find(raw);
        if (it == FNames.end())
            it = FNames.emplace(raw, AttributeNameOf(raw)).first;
        return it->second;
    }

    QString Value(const char *raw)
    {
        const std::string_view text(raw);
        if (text.size() > MaxShortValue)
            return FromXml(raw);
        auto it = FValues.find(text);
        if (it != FValues.end())
            return it->second;
        QString value = FromXml(raw);
        if (FValues.size() < MaxEntries)
            FValues.emplace(std::string(text), value);
        return value;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> FNames;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> FValues;
};

void TDataList::LoadFromXMLNode(const pugi::xml_node &Node, bool Recursive)
{
    LoadContext context;
    LoadNode(Node, Recursive, 0, context);
}

void TDataList::LoadNode(const pugi::xml_node &Node, bool Recursive, int Depth, LoadContext &Context)
{
    if (Depth > MaxDepth)
        throw cr::ConversionError("elements nested deeper than " + std::to_string(MaxDepth) + " levels");
    if (FID == 0) {
        if (const pugi::xml_attribute id = Node.attribute("id"))
            FID = IdentifierOf(id);
    }
    if (const pugi::xml_attribute name = Node.attribute("itemname"))
        FName = FromXml(name.value());
    else if (const pugi::xml_attribute name = Node.attribute("name"))
        FName = FromXml(name.value());
    for (const char *valueName : {"itemvalue", "loginname", "points"}) {
        if (const pugi::xml_attribute value = Node.attribute(valueName))
            FValue = cr::Variant(FromXml(value.value()));
    }

    int count = 0;
    for (pugi::xml_attribute attr = Node.first_attribute(); attr; attr = attr.next_attribute())
        ++count;
    SetAttributeCount(count);
    int index = 0;
    for (pugi::xml_attribute attr = Node.first_attribute(); attr; attr = attr.next_attribute(), ++index) {
        // The three fields are matched exactly, as they were read above; "ID" or
        // "ItemName" are ordinary attributes.
        const std::string_view raw = attr.name();
        if (raw == "id" || raw == "itemname" || raw == "itemvalue")
            continue;
        FAttributeNames[index] = Context.Name(attr.name());
        FAttributeValues[index] = cr::Variant(Context.Value(attr.value()));
    }

    if (!Recursive)
        return;
    int children = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            ++children;
    }
    if (children == 0)
        return;
    SetChildCount(children);
    int position = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute id = child.attribute("id");
        CreateChildAt(id ? IdentifierOf(id) : position, position)
            ->LoadNode(child, Recursive, Depth + 1, Context);
        ++position;
    }
}

void TDataList::SaveToXMLNode(pugi::xml_node Node, bool Recursive) const
{
    SetXmlAttribute(Node, "id", QString::number(FID));
    SetXmlAttribute(Node, "itemname", FName);
    if (!FValue.IsNull())
        SetXmlAttribute(Node, "itemvalue", FValue.ToString());
    for (size_t i = 0; i < FAttributeNames.size(); ++i) {
        if (FAttributeNames[i].isEmpty() || FAttributeValues[i].IsNull())
            continue;
        const QString name = QString(FAttributeNames[i]).replace(QLatin1Char(' '), QLatin1Char('_'));
        if (IsXmlName(name))
            SetXmlAttribute(Node, name.toUtf8(), FAttributeValues[i].ToString());
    }
    if (!Recursive)
        return;
    for (const auto &child : FChildren) {
        if (child)
            child->SaveToXMLNode(Node.append_child("item"), true);
    }
}

bool TDataList::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    try {
        LoadFromXMLNode(root, true);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool TDataList::SaveToFile(const QString &FileName, const QString &RootName) const
{
    try {
        if (!IsXmlName(RootName))
            return false;
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child(RootName.toUtf8().constData());
        SaveToXMLNode(root, true);
        StringWriter writer;
        doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
        QByteArray text;
        text.reserve(static_cast<qsizetype>(writer.Text.size() + writer.Text.size() / 16));
        for (const char c : writer.Text) {
            if (c == '\n')
                text.append('\r');
            text.append(c);
        }
        QSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text);
        return file.commit();
    } catch (const std::exception &) {
        return false;
    }
}
