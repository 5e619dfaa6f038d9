<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ZEL::VeskInstallApplication</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK- Logiciel d'installation</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>VESK</source>
        <extracomment>Name of the Start Menu and Desktop shortcuts used to launch the Live version of the game.</extracomment>
        <translation>VESK</translation>
    </message>
    <message>
        <source>VESK (PTS)</source>
        <extracomment>Name of the Start Menu and Desktop shortcuts used to launch the PTS version of the game.</extracomment>
        <translation>VESK (STP)</translation>
    </message>
    <message>
        <source>VESK (Beta)</source>
        <extracomment>Name of the Start Menu and Desktop shortcuts used to launch the Beta version of the game.</extracomment>
        <translation>VESK (Bêta)</translation>
    </message>
</context>
<context>
    <name>AddRemovePrograms</name>
    <message>
        <source>VESK</source>
        <extracomment>Name of the Add/Remove Programs entry for the Live version of the game.</extracomment>
        <translation>VESK</translation>
    </message>
    <message>
        <source>VESK (PTS)</source>
        <extracomment>Name of the Add/Remove Programs entry for the PTS version of the game.</extracomment>
        <translation>VESK (STP)</translation>
    </message>
    <message>
        <source>VESK (Beta)</source>
        <extracomment>Name of the Add/Remove Programs entry for the Beta version of the game</extracomment>
        <translation>VESK (Bêta)</translation>
    </message>
</context>
<context>
    <name>VeskInstallWidget</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK - Logiciel d'installation</translation>
    </message>
    <message>
        <source>ACCEPT</source>
        <translation>ACCEPTER</translation>
    </message>
    <message>
        <source>CHANGE</source>
        <translation>MODIFIER</translation>
    </message>
    <message>
        <source>DECLINE</source>
        <translation>REFUSER</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>Installer</source>
        <translation>Logiciel d'installation</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallMessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallProgressScreen</name>
    <message>
        <source>Starting...</source>
        <translation>Démarrage en cours...</translation>
    </message>
    <message>
        <source>Please insert disc %1.</source>
        <translation>Veuillez insérer le disque %1.</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>QUITTER</translation>
    </message>
    <message>
        <source>The installation has been cancelled.</source>
        <translation>Annulation de l'installation.</translation>
    </message>
    <message>
        <source>The installer has encountered an error and cannot continue
(error #{0})</source>
        <translation>Le logiciel d'installation a rencontré une erreur et ne peut pas continuer.
(erreur #{0})</translation>
    </message>
    <message>
        <source>The installer is unable to copy VESK to the specified directory. Please choose a different install location or run the installer with administrator privileges.</source>
        <translation>Impossible de copier VESK vers le répertoire indiqué. Veuillez choisir un emplacement différent pour l'installation ou exécuter le logiciel d'installation en tant qu'administrateur.</translation>
    </message>
    <message>
        <source>The installer requires %1GB of free disk space but only %2GB are available.
Please select a different install location.</source>
        <translation>Le logiciel d'installation requiert %1 Go d'espace disque disponible, mais il ne dispose que de %2 Go.
Veuillez sélectionner un emplacement différent pour l'installation.</translation>
    </message>
    <message>
        <source>The installer was unable to extract some files because the game seems to be running. Please close all game windows and try installing again.</source>
        <translation>Le logiciel d'installation n'a pas pu extraire certains fichiers car une session de jeu semble être en cours. Veuillez fermer toutes les fenêtres du jeu avant de relancer l'installation.</translation>
    </message>
</context>
</TS>
