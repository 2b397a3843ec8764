#pragma once

#include "core/DateTime.h"
#include "core/TCurrency.h"
#include "core/Variant.h"

#include <QString>
#include <pugixml.hpp>

#include <memory>
#include <stdexcept>
#include <vector>

namespace cr {
// Raised by TDataList::LoadFromXMLNode when an "id" attribute is not a number.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace cr

// The tree every module keeps its data in: settings, the currency table, file lists,
// lobby lists, balances, statistics, hands. Each item has an identifier, a name, one
// value, named attributes (names kept in lower case, looked up without regard to
// case, in insertion order) and an ordered list of owned children. Items are filled
// from XML elements of server replies and written back to XML elements or files.
class TDataList {
public:
    explicit TDataList(int ID = 0, TDataList *Parent = nullptr);
    ~TDataList();
    TDataList(const TDataList &) = delete;
    TDataList &operator=(const TDataList &) = delete;

    // Name and value emptied (the value becomes the integer 0), attributes and
    // children removed.
    void Clear();

    int ID() const { return FID; }
    TDataList *Parent() const { return FParent; }
    const QString &Name() const { return FName; }
    void SetName(const QString &Name) { FName = Name; }
    const cr::Variant &Value() const { return FValue; }
    void SetValue(const cr::Variant &Value) { FValue = Value; }

    // Attributes by index. SetAttributeCount resets every slot to an empty name and 0.
    int AttributeCount() const { return static_cast<int>(FAttributeNames.size()); }
    void SetAttributeCount(int Count);
    QString GetAttributeName(int Index) const;
    void SetAttributeName(int Index, const QString &Name);
    cr::Variant GetAttributeValue(int Index) const;
    // A null value is stored as empty text.
    void SetAttributeValue(int Index, const cr::Variant &Value);

    // Attributes by name. FindAttribute gives the first slot with the lowered name;
    // Index is -1 when there is none.
    bool FindAttribute(const QString &Name, int &Index) const;
    bool HasAttribute(const QString &Name) const;
    // The existing slot's index, or a new slot appended with an empty value.
    int AddAttribute(const QString &Name);

    void SetString(const QString &Name, const QString &Text);
    void SetInteger(const QString &Name, int Value);
    // Stored as the text "1" or "0".
    void SetBoolean(const QString &Name, bool Value);
    void SetCurrency(const QString &Name, TCurrency Value);
    void SetDateTime(const QString &Name, TDateTime Value);

    // Getters never fail: a missing attribute or a failed conversion gives "", 0 or false.
    QString GetString(const QString &Name) const;
    int GetInteger(const QString &Name) const;
    // True only for "1" or "true" in any capitalisation.
    bool GetBoolean(const QString &Name) const;
    TCurrency GetCurrency(const QString &Name) const;

    // Children. SetChildCount frees every child and leaves Count empty slots, which
    // CreateChildAt fills. GetChild gives nullptr for an empty slot or a bad index.
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    void SetChildCount(int Count);
    TDataList *GetChild(int Index) const;
    TDataList *CreateChildAt(int ID, int Index);
    bool FindChildIndex(int ID, int &Index) const;
    bool FindChild(int ID, TDataList *&Child) const;
    // The first child with that identifier, or nullptr.
    TDataList *FindChild(int ID) const;
    TDataList *GetOrAddChild(int ID);
    void DeleteChild(int Index);
    void DeleteChildByID(int ID);

    // Selection sort of the children by a key: "200" is the identifier (compared as a
    // number), "itemname"/"name" the name, "itemvalue" the value, anything else the
    // attribute of that name. Numeric compares the keys as amounts, IsDate as dates,
    // otherwise texts compare by character codes. On equal keys the earlier child is
    // taken, which keeps lists that are already in order as they are.
    void Sort(const QString &Key, bool Ascending, bool Numeric, bool IsDate = false);
    void SortRange(const QString &Key, bool Ascending, bool Numeric, int First, int Last,
                   bool IsDate = false);

    // Fills this item from an element: "id" (only while the identifier is 0), "itemname"
    // or "name", "itemvalue"/"loginname"/"points", every attribute ("_" in names becomes
    // a blank), and with Recursive the child elements, which replace the old children.
    // Throws cr::ConversionError when an "id" is not a number or the elements nest
    // deeper than MaxDepth (a hostile reply must not exhaust the stack).
    void LoadFromXMLNode(const pugi::xml_node &Node, bool Recursive);
    // Writes id, itemname, itemvalue and the attributes (blanks in names become "_"),
    // and with Recursive one "item" element per child.
    void SaveToXMLNode(pugi::xml_node Node, bool Recursive) const;

    // Reads an XML file into this item, recursively. A missing file changes nothing;
    // a broken file leaves the item as far as it was filled. Returns whether the whole
    // file was read.
    bool LoadFromFile(const QString &FileName);
    // Writes the item and its descendants as an indented XML file (CR LF line ends, no
    // declaration) whose document element is RootName. The file is replaced atomically;
    // on failure the old file stays. Returns whether the file was written.
    bool SaveToFile(const QString &FileName, const QString &RootName) const;

    static constexpr int MaxDepth = 256;

private:
    struct LoadContext;
    void LoadNode(const pugi::xml_node &Node, bool Recursive, int Depth, LoadContext &Context);
    QString SortKey(const QString &Key, bool NumericKey) const;

    int FID = 0;
    TDataList *FParent = nullptr;
    QString FName;
    cr::Variant FValue;
    std::vector<QString> FAttributeNames;
    std::vector<cr::Variant> FAttributeValues;
    std::vector<std::unique_ptr<TDataList>> FChildren;
};
