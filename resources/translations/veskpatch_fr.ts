<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>Vesk Patcher Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher déjà en cours d'exécution</translation>
    </message>
    <message>
        <source>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</source>
        <comment>VeskPatcher</comment>
        <translation>Un autre utilisateur exécute déjà le Vesk Patcher depuis ce dossier d'installation. Une seule instance du patcher peut être exécutée à la fois.</translation>
    </message>
    <message>
        <source>Vesk Patcher Still Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher toujours en cours d'exécution</translation>
    </message>
    <message>
        <source>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</source>
        <comment>VeskPatcher</comment>
        <translation>Une instance du Vesk Patcher semble encore être en cours d'exécution. La mise à jour risque de rencontrer des difficultés.</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskSettings</name>
    <message>
        <source>VESK - Patcher</source>
        <translation>VESK - Patcher</translation>
    </message>
    <message>
        <source>North America</source>
        <comment>Region Select ComboItem</comment>
        <translation>Amérique du Nord</translation>
    </message>
    <message>
        <source>Europe</source>
        <comment>Region Select ComboItem</comment>
        <translation>Europe</translation>
    </message>
    <message>
        <source>Russia</source>
        <comment>Region Select ComboItem</comment>
        <translation>Russie</translation>
    </message>
    <message>
        <source>Korea</source>
        <comment>Region Select ComboItem</comment>
        <translation>Corée</translation>
    </message>
    <message>
        <source>China</source>
        <comment>Region Select ComboItem</comment>
        <translation>Chine</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <comment>Region Select ComboItem</comment>
        <translation>Taïwan</translation>
    </message>
</context>
<context>
    <name>SoftwareChecker</name>
    <message>
        <source>DirectX out of date!</source>
        <comment>Software Checker</comment>
        <translation>DirectX n'est pas à jour !</translation>
    </message>
    <message>
        <source>Your Directx9 install needs to be updated</source>
        <comment>Software Checker</comment>
        <translation>Votre installation de DirectX 9 doit être mise à jour</translation>
    </message>
    <message>
        <source>The DirectX 9.0c (June 2010) update failed to install
</source>
        <translation>La mise à jour DirectX 9.0c (juin 2010) n'a pas pu être installée
</translation>
    </message>
    <message>
        <source>MSVC++ 2008 Redist not found &lt;br&gt; </source>
        <translation>MSVC++ 2008 Redist introuvable &lt;br&gt; </translation>
    </message>
    <message>
        <source>Click here to download</source>
        <translation>Cliquez ici pour le télécharger</translation>
    </message>
    <message>
        <source>Do you wish to continue?</source>
        <translation>Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>Missing Software!</source>
        <comment>Software Checker</comment>
        <translation>Logiciel manquant !</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <comment>Download</comment>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>Unable to download DirectX web setup. (Error #4001)</source>
        <translation>Impossible de télécharger l'installation web de DirectX. (Error #4001)</translation>
    </message>
    <message>
        <source>Setup Failed</source>
        <comment>Download</comment>
        <translation>Échec de l'installation</translation>
    </message>
    <message>
        <source>DirectX Web Setup Failed to start. (Error #4002)</source>
        <translation>L'installation web de DirectX n'a pas pu démarrer. (Error #4002)</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskPatchUI</name>
    <message>
        <source>VESK - Patcher</source>
        <translation>VESK - Patcher</translation>
    </message>
    <message>
        <source>Failed to find area</source>
        <translation>Zone introuvable</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Erreur !</translation>
    </message>
</context>
<context>
    <name>SettingsUI</name>
    <message>
        <source>Are you sure you want to change languages?</source>
        <comment>Change Language</comment>
        <translation>Voulez-vous vraiment changer de langue ?</translation>
    </message>
    <message>
        <source>Are you sure you want to change languages?</source>
        <translation>Voulez-vous vraiment changer de langue ?</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>Changer de langue ?</translation>
    </message>
    <message>
        <source>Reset Settings?</source>
        <translation>Réinitialiser les paramètres ?</translation>
    </message>
    <message>
        <source>Are you sure you would like to reset all of your settings?</source>
        <translation>Voulez-vous vraiment réinitialiser tous vos paramètres ?</translation>
    </message>
    <message>
        <source>Apply Changes?</source>
        <translation>Appliquer les modifications ?</translation>
    </message>
    <message>
        <source>You've made changes to the settings without saving. Would you like to apply these settings?</source>
        <translation>Vous avez modifié les paramètres sans les enregistrer. Voulez-vous appliquer ces paramètres ?</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Anglais</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <comment>Window Select ComboItem</comment>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Windowed</source>
        <comment>Window Select ComboItem</comment>
        <translation>Fenêtré</translation>
    </message>
</context>
<context>
    <name>settingsuiClass</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>PARAMÈTRES</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>Région :</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Audio Language:</source>
        <translation>Langue audio :</translation>
    </message>
    <message>
        <source>Window Mode:</source>
        <translation>Mode d'affichage :</translation>
    </message>
    <message>
        <source>Peer-to-peer:</source>
        <translation>Pair à pair :</translation>
    </message>
    <message>
        <source>Use peer-to-peer downloads</source>
        <translation>Téléchargements pair à pair</translation>
    </message>
    <message>
        <source>Use direct downloads only</source>
        <translation>Téléchargement direct</translation>
    </message>
    <message>
        <source>Streaming Mode:</source>
        <translation>Mode streaming :</translation>
    </message>
    <message>
        <source>Download Speed:</source>
        <translation>Vitesse de téléchargement :</translation>
    </message>
    <message>
        <source>Expansion Pack:</source>
        <translation>Extension :</translation>
    </message>
    <message>
        <source>Vesk Settings:</source>
        <translation>Options Vesk :</translation>
    </message>
    <message>
        <source>RESET ALL</source>
        <translation>TOUT RÉINITIALISER</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>RETOUR</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>ENREGISTRER</translation>
    </message>
</context>
<context>
    <name>RegionSelectDialog</name>
    <message>
        <source>Select Region</source>
        <translation>Choisir la région</translation>
    </message>
    <message>
        <source>Please select the region you wish to play in. Note this can be changed in the settings dialog.</source>
        <translation>Veuillez choisir la région dans laquelle vous voulez jouer. Vous pourrez la changer dans les paramètres.</translation>
    </message>
</context>
</TS>
