import '../styles/globals.css';
import '../styles/bearbeiten.css';
import { mountPage } from '../lib/mountPage';
import { BearbeitenPage } from './BearbeitenPage';

mountPage('bearbeiten.html', <BearbeitenPage />);
