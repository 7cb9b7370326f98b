// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQml.Models 2.15
import QtTest 1.2
import org.vantor.people 1.0

TestCase {
    name: "PersonActions"

    PersonActions {
        id: actions
    }

    // One object per row, as a view's delegates read them.
    Instantiator {
        id: rows
        model: actions
        delegate: QtObject {
            readonly property string text: model.display
            readonly property string iconName: model.iconName
            readonly property string toolTip: model.toolTip
            readonly property var actionType: model.actionType
            readonly property QtObject action: model.action
        }
    }

    SignalSpy {
        id: triggered
        signalName: "triggered"
    }

    SignalSpy {
        id: countChanged
        target: actions
        signalName: "countChanged"
    }

    // A binding that reads the rows through count, as a view's header might.
    QtObject {
        id: firstRow
        readonly property string text: actions.count > 0 ? actions.data(actions.index(0, 0), Qt.DisplayRole) : ""
    }

    function init() {
        actions.personUri = ""
        triggered.clear()
        countChanged.clear()
    }

    function test_actionsOfThePlugins_data() {
        return [
            { tag: "person", uri: "orvel://1", name: "Ann" },
            { tag: "contact", uri: "test:bob", name: "Bob" },
        ]
    }

    function test_actionsOfThePlugins(data) {
        actions.personUri = data.uri
        compare(actions.count, 4)
        compare(rows.count, 4)
        var texts = ["Chat with " + data.name, "Call " + data.name, "Mail " + data.name, "Look up"]
        var kinds = [ActionType.TextChatAction, Orvel.AudioCallAction, ActionType.SendEmailAction, undefined]
        for (var row = 0; row < 4; ++row) {
            compare(rows.objectAt(row).text, texts[row])
            compare(rows.objectAt(row).actionType, kinds[row])
            compare(rows.objectAt(row).action.text, texts[row])
        }
        compare(rows.objectAt(0).toolTip, "Start a chat")
    }

    function test_triggersTheActionOfARow() {
        actions.personUri = "orvel://1"
        triggered.target = rows.objectAt(1).action
        actions.triggerAction(1)
        compare(triggered.count, 1)
    }

    function test_rowsOutsideTheModel_data() {
        return [
            { tag: "-1", row: -1 },
            { tag: "count", row: 4 },
            { tag: "far after", row: 1000000 },
        ]
    }

    function test_rowsOutsideTheModel(data) {
        actions.personUri = "orvel://1"
        triggered.target = rows.objectAt(0).action
        ignoreWarning("no action in row " + data.row + " . Actions available: 4")
        actions.triggerAction(data.row)
        compare(triggered.count, 0)
    }

    function test_emptyUriEmptiesTheModel() {
        actions.personUri = "test:bob"
        compare(actions.count, 4)
        actions.personUri = ""
        compare(actions.count, 0)
        compare(rows.count, 0)
        ignoreWarning("no action in row 0 . Actions available: 0")
        actions.triggerAction(0)
    }

    function test_refreshesFollowThePerson() {
        actions.personUri = "orvel://1"
        compare(firstRow.text, "Chat with Ann")
        verify(testSource.setName("test:ann", "Annie"))
        // The rows are rebuilt, and what is bound to count is read again.
        compare(rows.count, 4)
        compare(rows.objectAt(0).text, "Chat with Annie")
        compare(firstRow.text, "Chat with Annie")
        verify(testSource.setName("test:ann", "Ann"))
        compare(rows.objectAt(0).text, "Chat with Ann")
        compare(firstRow.text, "Chat with Ann")
        compare(countChanged.count, 3)
    }
}
