<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
    <name>VeskInstallWidget</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK - Logiciel d&apos;installation</translation>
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
        <translation>Logiciel d&apos;installation</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallApplication</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK - Logiciel d&apos;installation</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallLicenseScreen</name>
    <message>
        <source>UPGRADE</source>
        <translation>MISE À NIVEAU</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>QUITTER</translation>
    </message>
    <message>
        <source>REPAIR</source>
        <translation>RÉPARER</translation>
    </message>
    <message>
        <source>UNINSTALL</source>
        <translation>DÉSINSTALLER</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Uninstalling VESK...</source>
        <translation>Désinstallation de VESK en cours...</translation>
    </message>
    <message>
        <source>Select installation directory...</source>
        <translation>Sélectionner le dossier d&apos;installation...</translation>
    </message>
    <message>
        <source>VESK is being uninstalled.
Please press OK when the uninstallation is complete.</source>
        <translation>Désinstallation de VESK en cours.
Cliquez sur OK une fois la désinstallation terminée.</translation>
    </message>
    <message>
        <source>The installer will upgrade the copy of VESK installed in the following location:

%1</source>
        <translation>Le logiciel d&apos;installation va mettre à niveau l&apos;exemplaire de VESK installé à l&apos;emplacement suivant&#xa0;:

%1</translation>
    </message>
    <message>
        <source>The installer couldn&apos;t find an existing copy of VESK to upgrade. Please install the game first and then run this upgrade.</source>
        <translation>Le logiciel d&apos;installation n&apos;a trouvé aucun exemplaire de VESK à mettre à niveau. Veuillez d&apos;abord installer le jeu, puis lancer cette mise à niveau.</translation>
    </message>
    <message>
        <source>The installer has detected that VESK is already installed in the following location:

%1

If you choose Repair the installer will extract files to the existing location maintaining your downloaded data. If you choose Uninstall the existing copy will be removed and a new one will be installed from scratch.</source>
        <translation>Le logiciel d&apos;installation a détecté que VESK est déjà installé à l&apos;emplacement suivant&#xa0;:

%1

Si vous choisissez Réparer, le logiciel d&apos;installation extraira les fichiers à cet emplacement en conservant vos données téléchargées. Si vous choisissez Désinstaller, l&apos;exemplaire existant sera supprimé et VESK sera entièrement réinstallé.</translation>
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
        <translation>L&apos;installation a été annulée.</translation>
    </message>
    <message>
        <source>The installer has encountered an error and cannot continue
(error #{0})</source>
        <translation>Le logiciel d&apos;installation a rencontré une erreur et ne peut pas continuer.
(erreur #{0})</translation>
    </message>
    <message>
        <source>The installer is unable to copy VESK to the specified directory. Please choose a different install location or run the installer with administrator privileges.</source>
        <translation>Le logiciel d&apos;installation ne peut pas copier VESK dans le dossier indiqué. Veuillez choisir un autre emplacement ou exécuter le logiciel d&apos;installation avec les droits d&apos;administrateur.</translation>
    </message>
    <message>
        <source>The installer requires %1GB of free disk space but only %2GB are available.
Please select a different install location.</source>
        <translation>Le logiciel d&apos;installation a besoin de %1&#xa0;Go d&apos;espace disque libre, mais seuls %2&#xa0;Go sont disponibles.
Veuillez choisir un autre emplacement d&apos;installation.</translation>
    </message>
    <message>
        <source>The installer was unable to extract some files because the game seems to be running. Please close all game windows and try installing again.</source>
        <translation>Le logiciel d&apos;installation n&apos;a pas pu extraire certains fichiers, car le jeu semble être en cours d&apos;exécution. Veuillez fermer toutes les fenêtres du jeu, puis relancer l&apos;installation.</translation>
    </message>
    <message>
        <source>Launching VESK...</source>
        <translation>Lancement de VESK en cours...</translation>
    </message>
    <message>
        <source>The installer was unable to launch VESK. Please launch the game from your desktop&apos;s application menu.</source>
        <translation>Le logiciel d&apos;installation n&apos;a pas pu lancer VESK. Veuillez lancer le jeu depuis le menu des applications de votre bureau.</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallTask</name>
    <message>
        <source>Starting...</source>
        <translation>Démarrage en cours...</translation>
    </message>
    <message>
        <source>Extracting...</source>
        <translation>Extraction en cours...</translation>
    </message>
    <message>
        <source>Extracting disc %1...</source>
        <translation>Extraction du disque %1 en cours...</translation>
    </message>
    <message>
        <source>Finishing...</source>
        <translation>Finalisation en cours...</translation>
    </message>
    <message>
        <source>Extracting %1...</source>
        <translation>Extraction de %1 en cours...</translation>
    </message>
    <message>
        <source>Morva Studios, Inc.</source>
        <translation>Morva Studios, Inc.</translation>
    </message>
    <message>
        <source>https://forums.playvesk.com/</source>
        <translation>https://forums.playvesk.com/</translation>
    </message>
    <message>
        <source>https://www.playvesk.com/en/</source>
        <translation>https://www.playvesk.com/en/</translation>
    </message>
    <message>
        <source>https://forums.playvesk.com/patch-notes/</source>
        <translation>https://forums.playvesk.com/patch-notes/</translation>
    </message>
    <message>
        <source>Uninstall %1</source>
        <translation>Désinstaller %1</translation>
    </message>
    <message>
        <source>VESK Website</source>
        <translation>Site web de VESK</translation>
    </message>
    <message>
        <source>https://www.playvesk.com/</source>
        <translation>https://www.playvesk.com/</translation>
    </message>
    <message>
        <source>Rolling back...</source>
        <translation>Annulation des modifications en cours...</translation>
    </message>
    <message>
        <source>Visual C++ Redistributable</source>
        <translation>Visual C++ Redistributable</translation>
    </message>
    <message>
        <source>DirectX Redistributable</source>
        <translation>DirectX Redistributable</translation>
    </message>
    <message>
        <source>Installing %1...</source>
        <translation>Installation de %1 en cours...</translation>
    </message>
</context>
</TS>
