#pragma once
// Where a task-dialog page finds the texts and icons its configuration names by id: the
// "instance" of the configuration. The reporter's own is ReporterResources.
#include <cstdint>
#include <string>

#include <QImage>

namespace ZEL {

class TaskDialogResources {
public:
    virtual ~TaskDialogResources() = default;
    // The text of an id in a language: true and the text, or false (missing or empty).
    virtual bool LoadString(uint16_t language, uint16_t id, std::u16string& text) const = 0;
    // The icon of an id at size x size pixels; a null image when there is none.
    virtual QImage LoadIcon(uint16_t id, int size) const = 0;
};

// The reporter's own resources: its string table and its icon pictures 10001 to 10006.
class ReporterResources : public TaskDialogResources {
public:
    static const ReporterResources& Get();

    bool LoadString(uint16_t language, uint16_t id, std::u16string& text) const override;
    QImage LoadIcon(uint16_t id, int size) const override;
};

}  // namespace ZEL
