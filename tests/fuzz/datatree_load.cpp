// Feeds arbitrary bytes through the data-tree loader the way replies and kept
// files reach it: parse, load recursively, sort, write back and load again.
#include "core/TDataList.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    TDataList tree;
    try {
        tree.LoadFromXMLNode(doc.document_element(), true);
    } catch (const cr::ConversionError &) {
        return 0; // callers log and drop such replies
    }
    // Every getter must cope with whatever the attributes hold.
    for (int i = 0; i < tree.AttributeCount(); ++i) {
        const QString name = tree.GetAttributeName(i);
        (void)tree.GetInteger(name);
        (void)tree.GetCurrency(name);
        (void)tree.GetBoolean(name);
    }
    const QString key = tree.AttributeCount() > 0 ? tree.GetAttributeName(tree.AttributeCount() - 1) : "name";
    tree.Sort(key, true, false);
    tree.Sort(key, false, true);
    tree.Sort(key, true, false, true);
    tree.Sort("200", true, false);

    pugi::xml_document out;
    tree.SaveToXMLNode(out.append_child("list"), true);
    TDataList again;
    try {
        again.LoadFromXMLNode(out.document_element(), true);
    } catch (const std::exception &) {
        // Written trees must read back.
        __builtin_trap();
    }
    if (again.ChildCount() != tree.ChildCount())
        __builtin_trap();
    return 0;
}
