// Default relation methods: a parent keeps its relations in the order they were set; each
// child counts its parents. Catching a child up after its parent moved is the driver's
// ForceRel.
#include "engine/default_methods.h"
#include "engine/workareas.h"

namespace cf {
namespace {

Relation* nthRelation(Area* area, uint16_t n) {
    Relation* r = area->lpdbRelations;
    for (uint16_t i = 1; r && i < n; ++i)
        r = r->next;
    return r;
}

}  // namespace

Status _waSetRel(Area* area, const RelInfo* info) {
    auto* relation = new Relation();
    relation->condition = info->condition;
    relation->text = info->text;
    relation->parent = info->parent ? info->parent : area;
    relation->child = info->child;
    Relation** link = &area->lpdbRelations;
    while (*link)
        link = &(*link)->next;
    *link = relation;
    return call<Slot::ChildStart>(relation->child, relation);
}

Status _waClearRel(Area* area) {
    Status s = kSuccess;
    while (Relation* r = area->lpdbRelations) {
        s = call<Slot::ChildEnd>(r->child, r);
        area->lpdbRelations = r->next;
        delete r;
    }
    return s;
}

Status _waChildStart(Area* area, Relation*) {
    ++area->uiParents;
    return kSuccess;
}

Status _waChildEnd(Area* area, Relation*) {
    if (area->uiParents > 0) --area->uiParents;
    return kSuccess;
}

Status _waSyncChildren(Area* area) {
    for (Relation* r = area->lpdbRelations; r; r = r->next) {
        const Status s = call<Slot::ChildSync>(r->child, r);
        if (s != kSuccess) return s;
    }
    return kSuccess;
}

Status _waRelArea(Area* area, uint16_t relNo, uint16_t* areaNo) {
    if (Relation* r = nthRelation(area, relNo)) *areaNo = r->child->uiArea;
    return kSuccess;
}

Status _waRelText(Area* area, uint16_t relNo, std::string* text) {
    Relation* r = nthRelation(area, relNo);
    *text = r && r->text.isString() ? r->text.asString() : "";
    return kSuccess;
}

Status _waRelEval(Area* area, Relation* relation) {
    // The condition reads the parent's record: evaluate it there, keep the value here.
    const Status s = call<Slot::EvalBlock>(relation->parent, relation->condition);
    *area->valResult = s == kSuccess ? *relation->parent->valResult : Value();
    return s;
}

void removeRelationsToChild(Area* child) {
    for (uint16_t n = 1; n <= kMaxAreas; ++n) {
        Area* parent = areaByNumber(n);
        if (!parent) continue;
        for (Relation** link = &parent->lpdbRelations; *link;) {
            if ((*link)->child == child) {
                Relation* r = *link;
                *link = r->next;
                delete r;
                if (child->uiParents > 0) --child->uiParents;
            } else {
                link = &(*link)->next;
            }
        }
    }
}

}  // namespace cf
