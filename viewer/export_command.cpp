/*
 * Builds the DXF text from the assembled list, checks it and prepares the status note before the
 * save dialog opens. The outcome of the save is then reported on the viewer's status line from the
 * callback.
 */
#include "viewer/export_command.h"

#include <QPointer>

#include "export/dxf.h"
#include "export/export_note.h"
#include "export/loss.h"
#include "export/verify.h"

namespace dl {

void exportDxf(Viewer& viewer, const DesktopHost& host) {
    const ViewerState& s = viewer.state;
    if (!s.model) return;
    const std::vector<Entity>& list = s.assembled;   // the model under the window's toggles
    const std::string text = toDXF(list, s.model->layers);
    const QString label = s.baseName + QStringLiteral(".dxf");
    const QString note =
        QString::fromStdString(exportNote(label.toStdString(), text.size(), checkDXF(text), lossOf(*s.model, list)));
    // The callback may run after the viewer is gone; the QPointer makes it return without doing
    // anything.
    QPointer<Viewer> v(&viewer);
    deskSaveBytes(host, label, QByteArray::fromStdString(text), QStringLiteral("DXF drawing"), {QStringLiteral("dxf")},
                  [v, label, note](const SaveResult& r) {
                      if (!v || r.outcome == SaveResult::Cancelled) return;
                      if (r.outcome == SaveResult::Failed) {
                          v->setMsg(msgNotSaved(r.path, r.error));
                          return;
                      }
                      QString shown = note;
                      // The first occurrence of the proposed name is replaced by the chosen path;
                      // a note without it is shown unchanged.
                      const qsizetype at = shown.indexOf(label);
                      if (at >= 0) shown.replace(at, label.size(), r.path);
                      v->setMsg(shown);
                  });
}

}  // namespace dl
