import '../styles/voicebar.css';
import { mountPage } from '../lib/mountPage';
import { VoicebarPage } from './VoicebarPage';

mountPage('voicebar.html', <VoicebarPage />);
