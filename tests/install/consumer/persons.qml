// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Window 2.15
import org.vantor.people 1.0

// Lists the persons of every data source, sorted by name, in a window, and keeps
// their names in "names".
Window {
    id: window

    property var names: []
    signal listed()

    visible: true
    width: 200
    height: 200

    PersonsModel {
        id: persons
        onModelInitialized: {
            sorted.sort(0)
            var found = []
            for (var row = 0; row < sorted.rowCount(); ++row)
                found.push(sorted.data(sorted.index(row, 0)))
            window.names = found
            window.listed()
        }
    }

    PersonsSortFilterProxyModel {
        id: sorted
        sourceModel: persons
    }

    ListView {
        anchors.fill: parent
        model: sorted
        delegate: Text {
            text: model.display
        }
    }
}
