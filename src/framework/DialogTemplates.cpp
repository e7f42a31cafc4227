/*
 * Keeps one table for the whole process, from template id to the setups registered under it, and
 * can build a template to check its control ids. Registering appends and looking up takes the last
 * entry, so the latest registration wins while earlier ones still show up as duplicates. The
 * table's functions lock its mutex; the check takes it only through the lookup.
 */
#include "DialogTemplates.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "ControlsInternal.h"

namespace {

template <typename... A>
CString Fmt(const char* format, A... args)
{
    CString s;
    s.Format(format, args...);
    return s;
}

struct Registry {
    std::mutex mutex;
    std::map<UINT, std::vector<fw::DialogTemplate>> templates;
};
// Made on the first call, so registration works in whatever order static objects are built. It is
// never deleted, so it also outlasts their destructors.
Registry& TheRegistry()
{
    static Registry* r = new Registry;  // filled by other libraries' static objects
    return *r;
}

}  // namespace

bool fw::RegisterDialogTemplate(UINT id, const char* name, TemplateSetup setup, bool dialogRoot)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.templates[id].push_back(DialogTemplate{id, name, setup, dialogRoot});
    return true;
}

const fw::DialogTemplate* AfxFindDialogTemplate(UINT id)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.templates.find(id);
    // Points into the id's vector and is used after the lock is released. Another registration of
    // the same id may move the elements and end its validity; other ids don't disturb it.
    return it == r.templates.end() || it->second.empty() ? nullptr : &it->second.back();
}

std::vector<UINT> AfxDialogTemplateIds()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<UINT> ids;
    for (const auto& [id, list] : r.templates) ids.push_back(id);
    return ids;
}

std::vector<UINT> AfxDuplicateDialogTemplateIds()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<UINT> ids;
    for (const auto& [id, list] : r.templates)
        if (list.size() > 1) ids.push_back(id);
    return ids;
}

// Builds the template without showing it; an empty result means no problem was found.
std::vector<CString> AfxCheckDialogTemplate(UINT id)
{
    std::vector<CString> problems;
    const fw::DialogTemplate* t = AfxFindDialogTemplate(id);
    if (!t) {
        problems.push_back(Fmt("template %u is not registered", id));
        return problems;
    }
    std::unique_ptr<QWidget> root(t->dialogRoot ? new QDialog : new QWidget);
    t->setup(root.get());
    std::map<UINT, QString> seen;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        const UINT cid = fw::IdFromObjectName(name);
        if (!cid) continue;
        // When the id read is 12, the name must be exactly id12.
        if (name != QStringLiteral("id%1").arg(cid))
            problems.push_back(Fmt("%u: control name %s is not id<decimal id>", id, name.toUtf8().constData()));
        auto [it, fresh] = seen.emplace(cid, name);
        // The first holder stays in the map, so three controls with one id give two messages.
        if (!fresh) problems.push_back(Fmt("%u: control id %u is used twice", id, cid));
    }
    for (QButtonGroup* g : root->findChildren<QButtonGroup*>()) {
        // The loop above passes over widgets without an id, so grouped buttons are looked at again
        // here.
        for (QAbstractButton* b : g->buttons())
            if (!fw::IdFromObjectName(b->objectName()))
                problems.push_back(Fmt("%u: button %s of group %s has no control id", id,
                                                   b->objectName().toUtf8().constData(), g->objectName().toUtf8().constData()));
    }
    return problems;
}
