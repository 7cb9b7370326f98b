import QtQuick 2.15
import QtQuick.Controls 2.15
import org.vantor.people 1.0

ApplicationWindow {
    id: window

    // Given by the launcher.
    property bool hasDataSources: true
    property string initialPersonUri

    // Every row is in and no page is moving: what a screenshot waits for.
    readonly property bool settled: (!hasDataSources || persons.isInitialized) && !pages.busy

    width: 440
    height: 640
    visible: true
    title: qsTr("Contacts")

    PersonsModel {
        id: persons
    }

    StackView {
        id: pages
        anchors.fill: parent
        initialItem: PersonListPage {
            persons: persons
            hasDataSources: window.hasDataSources
            onPersonActivated: pages.push(personPage, {personUri: personUri})
        }
    }

    Component {
        id: personPage
        PersonPage {}
    }

    Component.onCompleted: {
        if (initialPersonUri !== "")
            pages.push(personPage, {personUri: initialPersonUri}, StackView.Immediate)
    }
}
