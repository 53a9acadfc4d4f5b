#include "RunLabelJob.h"

#include "FormServices.h"
#include "LabelJob.h"
#include "ShellAndWait.h"

#include <QCoreApplication>
#include <QWidget>

std::int32_t RunLabelJob(const LabelJob& job, QWidget* caller) {
    const BusyScope busy;
    const std::int32_t result = ShellAndWait(DispatcherPath(), {BuildLabelJobOptions(job)},
                                             WindowStyleOf(job.WindowMode), job.TimeoutMs);
    QCoreApplication::processEvents();
    if (caller) {
        BringWindowToFront(caller->window());
    }
    return result;
}
