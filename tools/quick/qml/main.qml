// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import org.vantor.people 1.0

ApplicationWindow {
    id: window

    // Given by the launcher.
    property bool hasDataSources: true
    property bool hasActionPlugins: true
    property string initialPersonUri
    // Why the person database cannot be used; the window then says so and lists nobody.
    property string databaseProblem

    // Made once the window has shown its first frame, with the busy indicator: the data
    // sources read their contacts when the model first asks for them, holding the event
    // loop while they do.
    property PersonsModel persons: null
    // Every data source has listed its contacts.
    readonly property bool loaded: !hasDataSources || databaseProblem !== "" || (persons !== null && persons.isInitialized)
    // Every row is in and no page is moving: what a screenshot waits for.
    readonly property bool settled: loaded && !pages.busy
    // The person asked for on the command line when no data source has listed it: its
    // page says so, and a screenshot of the window ends in failure.
    property string unknownPersonUri

    width: 440
    height: 640
    visible: true
    title: qsTr("Contacts")

    Component {
        id: personsModel
        PersonsModel {}
    }
    onFrameSwapped: {
        if (persons === null && databaseProblem === "")
            persons = personsModel.createObject(window)
    }

    Label {
        objectName: "databaseProblem"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: window.databaseProblem !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: "firebrick"
        text: qsTr("The contacts cannot be shown: %1.").arg(window.databaseProblem)
    }

    StackView {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        visible: window.databaseProblem === ""
        initialItem: PersonListPage {
            persons: window.persons
            hasDataSources: window.hasDataSources
            hasActionPlugins: window.hasActionPlugins
            onPersonActivated: personUri => pages.push(personPage, {personUri: personUri})
            onPersonActionAsked: (personUri, action) => pages.push(personPage, {personUri: personUri, initialAction: action})
        }
    }

    Component {
        id: personPage
        PersonPage {}
    }

    function knowsPerson(uri) {
        if (persons === null)
            return false
        const first = persons.index(0, 0)
        return persons.match(first, PersonsModel.PersonUriRole, uri, 1, Qt.MatchExactly).length > 0
            || persons.match(first, PersonsModel.ContactUriRole, uri, 1, Qt.MatchExactly | Qt.MatchRecursive).length > 0
    }

    // A person's page follows the contacts that the sources have listed, so the page asked
    // for on the command line opens once they have.
    function openInitialPerson() {
        if (!loaded || initialPersonUri === "" || pages.depth !== 1 || databaseProblem !== "")
            return
        const known = knowsPerson(initialPersonUri)
        if (!known)
            unknownPersonUri = initialPersonUri
        pages.push(personPage, {personUri: initialPersonUri, known: known}, StackView.Immediate)
    }
    onLoadedChanged: openInitialPerson()
    Component.onCompleted: openInitialPerson()
}
